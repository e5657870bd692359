#include "marketfiles/calendar_dates.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Day numbers counted by hand from 1970-01-01 (a Thursday, day 0): a common year adds 365 days, a
// leap year 366; the leap years are those divisible by 4, except whole centuries not divisible by
// 400. So 2000-01-01 is 30 x 365 + 7 leap days (1972 ... 1996) = 10957, and 2000-02-29 is
// 10957 + 31 + 28 = 11016. A weekday is day 0's Thursday moved on by the day number modulo 7.
TEST(CivilDates, DayNumbersAndWeekdaysWorkedOutByHand) {
  constexpr int kSun = 0, kMon = 1, kTue = 2, kWed = 3, kThu = 4, kSat = 6;
  const struct {
    int year, month, day;
    int days;
    int weekday;
  } cases[] = {
      {1970, 1, 1, 0, kThu},
      {1969, 12, 31, -1, kWed},  // before day 0
      {1980, 1, 1, 3652, kTue},  // 10 x 365 + 2 leap days (1972, 1976)
      {2000, 1, 1, 10957, kSat},
      {2000, 2, 29, 11016, kTue},   // 2000 is a leap year: divisible by 400
      {1900, 3, 1, -25508, kThu},   // 1900 is not: 70 x 365 + 17 leap days back from 1970
      {2024, 12, 31, 20088, kTue},  // a year end
      {2025, 12, 30, 20452, kTue},
      {2026, 1, 3, 20456, kSat},    // four days later, across the year end
      {2079, 12, 31, 40176, kSun},  // the last date a calendar file can hold
      {2100, 3, 1, 47541, kMon},    // 2100 is not a leap year: 28 February is the day before
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    EXPECT_EQ(DaysFromCivil(c.year, c.month, c.day), c.days);
    const CivilDate back = CivilFromDays(c.days);
    EXPECT_EQ(back.year, c.year);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
    EXPECT_EQ(Weekday(c.days), c.weekday);
    EXPECT_EQ(Yyyymmdd(c.days), c.year * 10000 + c.month * 100 + c.day);
    EXPECT_EQ(DaysFromYyyymmdd(c.year * 10000 + c.month * 100 + c.day), c.days);
  }
}

TEST(CivilDates, LastDaysOfMonthsAndRealDates) {
  const struct {
    int year, month;
    int last;  // the last day of the month
  } months[] = {
      {2024, 2, 29}, {2023, 2, 28}, {2000, 2, 29},  {1900, 2, 28},
      {2100, 2, 28}, {2024, 4, 30}, {2024, 12, 31}, {2025, 1, 31},
  };
  for (const auto& m : months) {
    SCOPED_TRACE(testing::Message() << m.year << "-" << m.month);
    EXPECT_EQ(LastDayOfMonth(m.year, m.month), DaysFromCivil(m.year, m.month, m.last));
    EXPECT_TRUE(IsCivilDate(m.year, m.month, m.last));
    EXPECT_FALSE(IsCivilDate(m.year, m.month, m.last + 1));
  }
  EXPECT_FALSE(IsCivilDate(2024, 0, 1));
  EXPECT_FALSE(IsCivilDate(2024, 13, 1));
  EXPECT_FALSE(IsCivilDate(2024, 1, 0));
}

}  // namespace
}  // namespace korvane
