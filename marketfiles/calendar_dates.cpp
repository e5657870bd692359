/*
 * Converts between day numbers and civil dates by counting years from March, which puts the leap
 * day at a year's end, and grouping them in 400-year eras of 146097 days. The weekday, month-end,
 * YYYYMMDD and validity helpers all build on DaysFromCivil and CivilFromDays.
 */
#include "marketfiles/calendar_dates.h"

namespace korvane {

int DaysFromCivil(int y, int m, int d) {
  // January and February count as months 10 and 11 of the year before.
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The offset makes 1970-01-01 come out as day 0.
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(int z) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int d = doy - (153 * mp + 2) / 5 + 1;
  const int m = mp < 10 ? mp + 3 : mp - 9;
  return {yoe + era * 400 + (m <= 2), m, d};
}

// `days % 7` can be negative, so adding 11 keeps the result in 0..6. Day 0 gives 4 (Thursday), and
// day -1 gives 3.
int Weekday(int days) { return ((days % 7) + 11) % 7; }

int LastDayOfMonth(int year, int month) {
  // December rolls over to January 1 of the next year.
  return month == 12 ? DaysFromCivil(year + 1, 1, 1) - 1 : DaysFromCivil(year, month + 1, 1) - 1;
}

int Yyyymmdd(int days) {
  const CivilDate c = CivilFromDays(days);
  return c.year * 10000 + c.month * 100 + c.day;
}

int DaysFromYyyymmdd(int yyyymmdd) {
  return DaysFromCivil(yyyymmdd / 10000, yyyymmdd / 100 % 100, yyyymmdd % 100);
}

bool IsCivilDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  const int first = DaysFromCivil(year, month, 1);
  // The month's length is its last day number minus its first plus one. Example: February 2024
  // accepts day 29.
  return day <= LastDayOfMonth(year, month) - first + 1;
}

}  // namespace korvane
