#include "marketfiles/periods.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/formats.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

using formats::kDaily;
using formats::kMonthly;
using formats::kWeekly;

int Days(int yyyymmdd) { return DaysFromYyyymmdd(yyyymmdd); }

// The dates below were looked up on a calendar: the weekday of each day, the Saturday that ends
// its week (weeks run Sunday to Saturday) and the last day of its month.
TEST(PeriodEnd, DatesOfTheBarsThatHoldADay) {
  const struct {
    int day;                     // YYYYMMDD
    int daily, weekly, monthly;  // the date of its bar in each period
  } cases[] = {
      {20260713, 20260713, 20260718, 20260731},  // a Monday: the week ends on Saturday the 18th
      {20260717, 20260717, 20260718, 20260731},  // the Friday of the same week
      {20260718, 20260718, 20260718, 20260731},  // a Saturday ends its own week
      {20260719, 20260719, 20260725, 20260731},  // a Sunday begins the next one
      {20260731, 20260731, 20260801, 20260731},  // the last day of July lies in a week of August
      {20251230, 20251230, 20260103, 20251231},  // a Tuesday whose week ends in the next year
      {20241230, 20241230, 20250104, 20241231},  // a Monday, likewise
      {20241231, 20241231, 20250104, 20241231},  // the year's last day
      {20260102, 20260102, 20260103, 20260131},  // a Friday, first week of the year
      {20240215, 20240215, 20240217, 20240229},  // February of a leap year
      {20230215, 20230215, 20230218, 20230228},  // and of a common year
      {20000201, 20000201, 20000205, 20000229},  // 2000 is a leap year
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(Yyyymmdd(PeriodEnd(Days(c.day), kDaily)), c.daily);
    EXPECT_EQ(Yyyymmdd(PeriodEnd(Days(c.day), kWeekly)), c.weekly);
    EXPECT_EQ(Yyyymmdd(PeriodEnd(Days(c.day), kMonthly)), c.monthly);
  }
}

TEST(PreviousPeriodEnd, TheBarBeforeWhereNoTradingDaySaysIt) {
  const struct {
    int period;
    int end, before;  // YYYYMMDD
  } cases[] = {
      {kDaily, 20260714, 20260713},    // Tuesday -> Monday
      {kDaily, 20260713, 20260710},    // Monday -> the Friday before
      {kDaily, 20260105, 20260102},    // a weekday, holidays unknown: 2 January
      {kWeekly, 20260103, 20251227},   // seven days, across the year end
      {kWeekly, 20250104, 20241228},   // likewise
      {kMonthly, 20250131, 20241231},  // December of the year before
      {kMonthly, 20240331, 20240229},  // a leap February
      {kMonthly, 20230331, 20230228},  // a common one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period << " end " << c.end);
    EXPECT_EQ(Yyyymmdd(PreviousPeriodEnd(Days(c.end), c.period)), c.before);
  }
}

// Six trading days around the turn of 2025 to 2026, and the bars each period groups them into:
// the first and last day of each bar (indices into the days) and its date.
TEST(GroupTradingDays, BarsAcrossAYearEnd) {
  const std::vector<int> days = {Days(20251226), Days(20251229), Days(20251230),
                                 Days(20260105), Days(20260106), Days(20260202)};
  const struct {
    int period;
    std::vector<PeriodBar> bars;
  } cases[] = {
      {kDaily,
       {{0, 0, 20251226},
        {1, 1, 20251229},
        {2, 2, 20251230},
        {3, 3, 20260105},
        {4, 4, 20260106},
        {5, 5, 20260202}}},
      // Friday alone; Monday and Tuesday in the week ending Saturday 3 January; the next week;
      // the weeks without a trading day have no bar.
      {kWeekly, {{0, 0, 20251227}, {1, 2, 20260103}, {3, 4, 20260110}, {5, 5, 20260207}}},
      {kMonthly, {{0, 2, 20251231}, {3, 4, 20260131}, {5, 5, 20260228}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "period " << c.period);
    const std::vector<PeriodBar> bars = GroupTradingDays(days, c.period);
    ASSERT_EQ(bars.size(), c.bars.size());
    for (size_t b = 0; b < bars.size(); ++b) {
      EXPECT_EQ(bars[b].first, c.bars[b].first) << "bar " << b;
      EXPECT_EQ(bars[b].last, c.bars[b].last) << "bar " << b;
      EXPECT_EQ(bars[b].date, c.bars[b].date) << "bar " << b;
    }
  }
  EXPECT_TRUE(GroupTradingDays({}, kWeekly).empty());
}

TEST(CalendarText, SixDigitDatesWithoutLeadingZeros) {
  const std::vector<int> eleven = {20050131, 20000104, 20101230, 19991231, 20260103, 20260110,
                                   20260117, 20260124, 20260131, 20260207, 20260214};
  const std::vector<int> ten(eleven.begin(), eleven.end() - 1);
  const struct {
    const char* name;
    std::vector<int> dates;
    bool ten_a_line;
    const char* text;
  } cases[] = {
      {"one a line",
       {20050131, 20000104, 20101230, 19991231},
       false,
       "50131\r\n104\r\n101230\r\n991231\r\n"},
      {"ten a line, a second line of one", eleven, true,
       "50131,104,101230,991231,260103,260110,260117,260124,260131,260207\r\n260214\r\n"},
      {"ten a line, exactly ten", ten, true,
       "50131,104,101230,991231,260103,260110,260117,260124,260131,260207\r\n"},
      {"one date", {20260103}, true, "260103\r\n"},
      {"no dates", {}, true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CalendarText(c.dates, c.ten_a_line), c.text) << c.name;
}

}  // namespace
}  // namespace korvane
