#include "importer/form_bars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "importer/stage_files.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

// Mondays to Fridays of two weeks from Monday 2024-01-08, as day numbers.
std::vector<int32_t> TwoWeeks() {
  std::vector<int32_t> days;
  for (int d = DaysFromCivil(2024, 1, 8); days.size() < 10; ++d) {
    if (Weekday(d) != 0 && Weekday(d) != 6) days.push_back(d);
  }
  return days;
}

ImportPlan PlanOf(std::vector<DayCount> days, bool keep_partial = true) {
  auto plan = PlanImport(days, nullptr, keep_partial);
  EXPECT_TRUE(plan.ok()) << plan.status().message();
  return std::move(*plan);
}

PriceRow Row(int32_t day, uint32_t source, uint32_t line, float close, int16_t split = 0) {
  return PriceRow{day, source, line, SeriesBar{close, close, close, close, 10, split}};
}

// A code's rows from two sources: put in date order, the second row of a date a bad row naming
// both, the splits of a source read as adjusted and a repeated split left out, the rows of days
// the plan does not import counted and dropped.
TEST(PrepareCodeRows, OrderDuplicatesReadingsAndDays) {
  const std::vector<int32_t> d = TwoWeeks();
  std::vector<DayCount> counts;
  for (size_t i = 0; i < d.size(); ++i) counts.push_back({d[i], 10, i != 3});
  counts.back().codes = 1;  // a partial last day
  const ImportPlan plan = PlanOf(counts, false);
  std::vector<SourceReading> readings(2);
  readings[1].raw = false;
  readings[0].repeats = {{7203, d[6]}};
  std::vector<PriceRow> rows = {Row(d[5], 0, 6, 50, 100),  Row(d[6], 0, 7, 49, 100),
                                Row(d[2], 1, 3, 100, 100), Row(d[1], 0, 2, 99),
                                Row(d[2], 0, 3, 98),       Row(d[3], 0, 4, 97),
                                Row(d[9], 0, 10, 51)};
  const CodeRowsOutcome outcome = PrepareCodeRows(7203, rows, readings, {"a.csv", "b.csv"}, plan);
  ASSERT_EQ(outcome.duplicates.size(), 1u);
  EXPECT_EQ(outcome.duplicates[0].message,
            "\"a.csv\" line 3: a second row for code 7203 on 20240110 (the first is \"b.csv\" "
            "line 3)");
  EXPECT_EQ(outcome.held_back, 1);
  EXPECT_EQ(outcome.no_trading, 1);
  EXPECT_EQ(outcome.splits, 1);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].day, d[1]);
  EXPECT_EQ(rows[1].bar.split, 0);  // b.csv is read as adjusted
  EXPECT_EQ(rows[2].bar.split, 100);
  EXPECT_EQ(rows[3].bar.split, 0);  // the repeat
}

// The bars over the plan's calendars: rows added to their day, week and month; an earlier
// import's bars moved to their new slots first.
TEST(FormCodeBars, RowsOnTheirBarsAndEarlierBarsMoved) {
  const std::vector<int32_t> d = TwoWeeks();
  std::vector<DayCount> counts;
  for (int32_t day : d) counts.push_back({day, 10, true});
  const ImportPlan plan = PlanOf(counts);
  bool any = false;
  const CodeBars bars = FormCodeBars(
      {Row(d[0], 0, 1, 100), Row(d[4], 0, 5, 120, 100), Row(d[5], 0, 6, 61)}, plan, nullptr, any);
  EXPECT_TRUE(any);
  EXPECT_EQ(bars[0][290], (SeriesBar{100, 100, 100, 100, 10, 0}));
  EXPECT_EQ(bars[0][291], SeriesBar{});
  EXPECT_EQ(bars[1][298], (SeriesBar{50, 120, 50, 120, 20, 100}));  // the split halves the 100
  EXPECT_EQ(bars[1][299], (SeriesBar{61, 61, 61, 61, 10, 0}));
  EXPECT_EQ(bars[2][299], (SeriesBar{50, 120, 50, 61, 30, 100}));

  bool none = true;
  FormCodeBars({}, plan, nullptr, none);
  EXPECT_FALSE(none);

  // An update of one more day: the earlier bars move one slot back.
  EarlierDays earlier;
  for (size_t p = 0; p < 3; ++p) earlier.calendars[p] = plan.calendars[p].dates;
  earlier.last_day = d.back();
  const int32_t next = d.back() + 3;  // Monday 2024-01-22
  auto update = PlanImport({{next, 10, true}}, &earlier, false);
  ASSERT_TRUE(update.ok());
  const CodeBars moved = FormCodeBars({Row(next, 0, 1, 70)}, *update, &bars, any);
  EXPECT_EQ(moved[0][289], bars[0][290]);
  EXPECT_EQ(moved[0][299], (SeriesBar{70, 70, 70, 70, 10, 0}));
  EXPECT_EQ(moved[1][297], bars[1][298]);
  EXPECT_EQ(moved[2][299], (SeriesBar{50, 120, 50, 70, 40, 100}));  // January goes on
}

// The equal-weighted index: 1000 on the first day, then the mean of the stocks' day-on-day ratios
// (a split's day in the new shares); an update goes on from the level and the closes it had.
TEST(EqualWeightedIndex, MeanRatiosFromOneThousand) {
  const std::vector<int32_t> d = TwoWeeks();
  EqualWeightedIndex index({d[0], d[1], d[2]});
  index.AddStock({Row(d[0], 0, 1, 100), Row(d[1], 0, 2, 110), Row(d[2], 0, 3, 60, 100)}, nullptr);
  index.AddStock({Row(d[1], 0, 2, 50), Row(d[2], 0, 3, 40)}, nullptr);
  const std::vector<PriceRow> rows = index.Rows(kIndexBaseLevel, false);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].bar.close, 1000.0f);
  EXPECT_EQ(rows[0].bar.volume, 100.0 * 10);
  EXPECT_EQ(rows[1].bar.close, static_cast<float>(1000 * (110.0 / 100)));
  const float third = static_cast<float>(rows[1].bar.close * ((60.0 * 2 / 110 + 40.0 / 50) / 2));
  EXPECT_EQ(rows[2].bar.close, third);
  EXPECT_EQ(rows[2].bar.open, third);

  EqualWeightedIndex update({d[2], d[3]});
  const SeriesBar last{60, 60, 60, 60, 10, 0};
  update.AddStock({Row(d[3], 0, 1, 66)}, &last);
  const std::vector<PriceRow> more = update.Rows(third, true);
  ASSERT_EQ(more.size(), 1u);
  EXPECT_EQ(more[0].bar.close, static_cast<float>(third * (66.0 / 60)));
}

// The files' bytes from values: series files by code, the manifest and its incomplete form.
TEST(StageFiles, BytesFromValues) {
  CodeBars bars;
  for (auto& period : bars) period.assign(300, SeriesBar{});
  bars[0][299] = SeriesBar{1, 2, 0.5f, 1.5f, 100, 0};
  const std::array<StagedFile, 3> files = SeriesFiles(7203, bars);
  EXPECT_EQ(files[0].relative, "d/7/d7203");
  EXPECT_EQ(files[1].relative, "w/7/w7203");
  EXPECT_EQ(files[2].relative, "m/7/m7203");
  EXPECT_EQ(DecodeSeriesFile(files[0].bytes)[299], bars[0][299]);
  ManifestFacts facts{20240108, 20240201, true, 5, false, {}};
  const std::string manifest = ManifestText(facts);
  EXPECT_EQ(manifest.substr(manifest.find("\r\n") + 2),
            "first-date 20240108\r\nlast-date 20240201\r\nreference-index equal-weighted\r\n"
            "codes 5\r\nstock-list no\r\n");
  EXPECT_NE(ManifestText(facts, true).find("\r\nincomplete\r\n"), std::string::npos);
}

}  // namespace
}  // namespace korvane
