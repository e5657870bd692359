#pragma once

namespace korvane {

// Dates of the proleptic Gregorian calendar as day numbers counted from 1970-01-01 (day 0).
struct CivilDate {
  int year = 0, month = 0, day = 0;
};

int DaysFromCivil(int year, int month, int day);
CivilDate CivilFromDays(int days);
// 0 Sunday .. 6 Saturday.
int Weekday(int days);
// The day number of the last day of a month.
int LastDayOfMonth(int year, int month);
// YYYYMMDD of a day number, and back (the latter does not check the date).
int Yyyymmdd(int days);
int DaysFromYyyymmdd(int yyyymmdd);
// True when year, month and day name a real date.
bool IsCivilDate(int year, int month, int day);

}  // namespace korvane
