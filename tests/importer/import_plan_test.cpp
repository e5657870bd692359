#include "importer/import_plan.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/formats.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

std::vector<DayCount> Counts(const std::vector<int>& codes) {
  std::vector<DayCount> days;
  int day = DaysFromCivil(2026, 3, 2);
  for (int count : codes) {
    days.push_back({day, count, true});
    day += Weekday(day) == 5 ? 3 : 1;
  }
  return days;
}

// How many last days are partial: fewer than half as many codes as on the last full day before
// them, however many partial days follow each other, up to five.
TEST(PartialTrailingDays, TheLastDaysThatFewCodesReached) {
  const struct {
    std::vector<int> codes;
    size_t fixed;
    int held;
  } cases[] = {
      {{2400, 2400, 2}, 0, 1},              // two files of 2,400 reached one more day
      {{2400, 2400, 2, 1}, 0, 2},           // and one of them a day further
      {{2400, 1000, 10}, 0, 2},             // each day half as many as the day before
      {{2400, 2400, 1200}, 0, 0},           // exactly half is full
      {{2400, 2400, 1199}, 0, 1},           //
      {{2400, 2400, 2400}, 0, 0},           //
      {{2}, 0, 0},                          // one day: nothing to compare
      {{2400, 2400, 1}, 3, 0},              // an update's earlier days are never held back
      {{2400, 1}, 1, 1},                    // (its new ones are)
      {{2400, 1}, 0, 1},                    //
      {{2400, 2400, 1, 1, 1, 1, 1}, 0, 5},  // five days at most
      {{2400, 1, 1, 1, 1, 1, 1}, 0, 0},     // six partial days are no partial download
      {{10, 2400, 2400, 2400}, 0, 0},       // a first day of few codes is a start
  };
  for (const auto& c : cases) {
    std::string shown;
    for (int n : c.codes) shown += std::to_string(n) + " ";
    EXPECT_EQ(PartialTrailingDays(Counts(c.codes), c.fixed), c.held) << shown;
  }
}

TEST(DayTally, CountsEachCodeOnceADayAndWhetherAnyTraded) {
  DayTally tally;
  tally.Add(1301, 100, 0);
  tally.Add(1301, 100, 5);  // the same code again
  tally.Add(1302, 100, 0);
  tally.Add(1302, 99, 0);
  tally.Add(9999, 101, 1);
  const std::vector<DayCount> days = tally.Days();
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0].day, 99);
  EXPECT_EQ(days[0].codes, 1);
  EXPECT_FALSE(days[0].traded);
  EXPECT_EQ(days[1].codes, 2);
  EXPECT_TRUE(days[1].traded);
  EXPECT_EQ(days[2].codes, 1);
}

// A day with rows on which no code has a volume is not a trading day (unless no row of the input
// has a volume at all); partial last days are held back unless kept; an update plans only the
// days after its last one, the earlier last day's codes standing for the day before.
TEST(PlanImport, TradingDaysHeldBackDaysAndCalendars) {
  std::vector<DayCount> days = Counts({40, 40, 40, 40, 1});
  days[2].traded = false;  // a holiday's rows: flat prices, no volume
  auto plan = PlanImport(days, nullptr, false);
  ASSERT_TRUE(plan.ok()) << plan.status().message();
  EXPECT_EQ(plan->days, (std::vector<int32_t>{days[0].day, days[1].day, days[3].day}));
  EXPECT_EQ(plan->no_trading_days, std::vector<int32_t>{days[2].day});
  ASSERT_EQ(plan->held_back.size(), 1u);
  EXPECT_EQ(plan->held_back[0].day, days[4].day);
  EXPECT_EQ(plan->held_back[0].codes, 1);
  EXPECT_EQ(plan->held_back[0].codes_before, 40);
  EXPECT_EQ(plan->calendars[0].dates.back(), days[3].day);
  EXPECT_EQ(plan->calendars[0].dates.size(), static_cast<size_t>(formats::kCalendarDates));
  EXPECT_EQ(plan->calendars[0].padded, 297);
  EXPECT_TRUE(plan->Imports(days[3].day));
  EXPECT_FALSE(plan->Imports(days[2].day));

  auto kept = PlanImport(days, nullptr, true);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->days.back(), days[4].day);
  EXPECT_TRUE(kept->held_back.empty());

  for (DayCount& d : days) d.traded = false;  // an input without volumes: every day trades
  auto no_volumes = PlanImport(days, nullptr, true);
  ASSERT_TRUE(no_volumes.ok());
  EXPECT_EQ(no_volumes->days.size(), days.size());

  // An update: the earlier import ends on days[1]; the sources hold days[1] to days[3] again.
  auto earlier_plan = PlanImport(Counts({40, 40}), nullptr, false);
  ASSERT_TRUE(earlier_plan.ok());
  EarlierDays earlier;
  for (size_t p = 0; p < 3; ++p) earlier.calendars[p] = earlier_plan->calendars[p].dates;
  earlier.last_day = days[1].day;
  earlier.last_day_codes = 40;
  const std::vector<DayCount> later = {days[3]};  // the sources lack the day before: 40 stand in
  auto update = PlanImport({{days[3].day, 15, true}}, &earlier, false);
  ASSERT_TRUE(update.ok());
  EXPECT_TRUE(update->days.empty());
  ASSERT_EQ(update->held_back.size(), 1u);
  EXPECT_EQ(update->held_back[0].codes_before, 40);
  auto full = PlanImport(later, &earlier, false);
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->days, std::vector<int32_t>{days[3].day});
  EXPECT_EQ(full->index_days, (std::vector<int32_t>{days[1].day, days[3].day}));
  EXPECT_EQ(full->calendars[0].old_to_new[299], 298);  // the earlier last bar moved one back
}

}  // namespace
}  // namespace korvane
