// The rules a run takes each stock through, on hand-made series: the checks at their edges, the
// trading index a stock reads and hands on, and the LastBar a load keeps.

#include "screening/run_stages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/data_dir.h"
#include "data/formats.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/series_file.h"

namespace korvane {
namespace {

// A loaded series whose first bar with a close is `first_bar`, with `close` at `bar`.
PriceSeries SeriesFrom(int first_bar, int bar, float close) {
  PriceSeries s;
  for (int j = first_bar; j <= kBarCount; ++j) s.Open[j] = s.High[j] = s.Close[j] = 100;
  s.Close[bar] = close;
  s.LastBar = kBarCount;
  s.FirstBar = static_cast<float>(first_bar);
  return s;
}

TEST(RunStages, ChecksAtTheirEdges) {
  struct Case {
    std::string name;
    int first_bar;
    float close;
    bool index_ticked;
    std::optional<StageCheck> weekly_fails, daily_fails;
  };
  using C = StageCheck;
  const Case cases[] = {
      {"51 bars of history", 249, 100, false, C::kWeeklyHistory, C::kDailyHistory},
      {"exactly 52 bars", 248, 100, false, std::nullopt, std::nullopt},
      {"53 bars", 247, 100, false, std::nullopt, std::nullopt},
      {"no history at all", 301, 100, true, C::kWeeklyHistory, C::kDailyHistory},
      {"a close of 0, index not ticked", 1, 0, false, std::nullopt, C::kDailyClose},
      {"a close of 0, index ticked", 1, 0, true, C::kWeeklyClose, C::kDailyClose},
      {"51 bars and a close of 0", 249, 0, true, C::kWeeklyHistory, C::kDailyHistory},
      {"exactly 52 bars, index ticked", 248, 100, true, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PriceSeries s = SeriesFrom(c.first_bar, 300, c.close);
    EXPECT_EQ(FirstFailedCheck(kWeeklyChecks, s, 300, c.index_ticked), c.weekly_fails);
    EXPECT_EQ(PassesWeeklyChecks(s, 300, c.index_ticked), !c.weekly_fails);
    EXPECT_EQ(FirstFailedCheck(kDailyChecks, s, 300, c.index_ticked), c.daily_fails);
    EXPECT_EQ(PassesDailyChecks(s, 300), !c.daily_fails);
  }
  // A week of 0 (no week found) fails every history.
  EXPECT_FALSE(PassesWeeklyChecks(SeriesFrom(1, 300, 100), 0, false));
  // The weekly close is tested only with the trading index ticked, the daily close always.
  EXPECT_FALSE(IsTested(StageCheck::kWeeklyClose, false));
  EXPECT_TRUE(IsTested(StageCheck::kDailyClose, false));
}

TEST(RunStages, TradingIndexReadAndHandedOn) {
  // Written from bar 31 to LastBar, at most 300.
  const struct {
    float last_bar;
    int week;
    bool writes;
  } bars[] = {{300, 31, true},  {300, 30, false}, {299, 300, false}, {299, 299, true},
              {400, 300, true}, {-1, 31, false},  {30, 30, false}};
  for (const auto& b : bars) {
    PriceSeries s;
    s.LastBar = b.last_bar;
    EXPECT_EQ(WritesTradingIndexAt(s, b.week), b.writes) << b.last_bar << " " << b.week;
  }

  RunCarry carry{.last_bar = 300, .trading_index = 12.5f};
  EXPECT_EQ(carry.ReadTradingIndex(std::nullopt), 12.5f);  // the one the stock before left
  EXPECT_EQ(carry.ReadTradingIndex(40.25f), 40.25f);       // its own, handed on
  EXPECT_EQ(carry.trading_index, 40.25f);
  EXPECT_EQ(carry.ReadTradingIndex(std::nullopt), 40.25f);

  const ValueRange bounds{0, 30};
  EXPECT_TRUE(PassesTradingIndex(true, bounds, 30));
  EXPECT_TRUE(PassesTradingIndex(true, bounds, 0));
  EXPECT_FALSE(PassesTradingIndex(true, bounds, 30.5f));
  EXPECT_TRUE(PassesTradingIndex(false, bounds, 30.5f));  // not ticked: any value
}

// A load keeps the LastBar handed to it when its file holds no bar whose open and high are both
// non-zero (a missing file, closes without opens), and leaves the file's own otherwise.
TEST(RunStages, LoadKeepsTheLastBarHandedToItWithoutABar) {
  testing::MarketFixture m;
  m.WriteSeries(1, 1301, testing::FlatBars(100, 10, 1, 250));
  auto closes_only = testing::FlatBars(100, 10);
  for (auto& bar : closes_only) bar.open = 0;
  m.WriteSeries(1, 1302, closes_only);
  auto split = testing::FlatBars(100, 10);
  split[199].split = 100;  // 2 for 1 at bar 200
  m.WriteSeries(1, 1304, split);
  const DataDir data(m.data());
  const struct {
    float code;
    float leaves;
  } cases[] = {{1301, 250}, {1302, 77}, {1303, 77}};
  for (const auto& c : cases) {
    float last_bar = 77;
    PriceSeries s;
    EXPECT_TRUE(LoadForRun(data, formats::kDaily, c.code, last_bar, s).ok());
    EXPECT_EQ(last_bar, c.leaves) << c.code;
    EXPECT_EQ(s.LastBar, c.leaves) << c.code;
  }
  // Adjusted for splits on the way.
  float last_bar = 0;
  PriceSeries s;
  ASSERT_TRUE(LoadForRun(data, formats::kDaily, 1304, last_bar, s).ok());
  EXPECT_EQ(s.AdjClose[199], 50);
  EXPECT_EQ(s.AdjClose[200], 100);
}

TEST(RunStages, CodesAndDates) {
  EXPECT_FALSE(IsScreenedCode(1001));
  EXPECT_FALSE(IsScreenedCode(1300.5f));
  EXPECT_TRUE(IsScreenedCode(1301));

  testing::MarketFixture m;
  testing::WriteScreeningMarket(m);
  auto market = OpenMarket(m.workdir());
  ASSERT_TRUE(market.ok()) << market.status().message();
  const ScreeningDates last = DatesOfBar(*market, 300);
  EXPECT_EQ(last.date, 20240112);
  EXPECT_EQ(last.week, 300);  // the Saturday after
  // 300 weekdays back from 12 January 2024: the first date after 12 January 2023.
  EXPECT_EQ(market->calendar.yyyymmdd[last.year_start], 20230113);
  const ScreeningDates monday = DatesOfBar(*market, 296);
  EXPECT_EQ(monday.date, 20240108);
  EXPECT_EQ(monday.week, 300);
  EXPECT_EQ(DatesOfBar(*market, 295).week, 299);

  const RunCarry start = CarryAtRunStart(*market);
  EXPECT_EQ(start.last_bar, market->reference_last_bar);
  EXPECT_EQ(start.trading_index, 0);
}

}  // namespace
}  // namespace korvane
