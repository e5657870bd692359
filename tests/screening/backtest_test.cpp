// The backtest screens each date exactly as a run on that bar does: the hits of every date are the
// rows `screen --bar` writes, on whole markets, on stocks that read values the stock before left,
// and on stocks whose weekly file has no bar (their LastBar is the load's before). And its forward
// returns follow the split-adjusted closes.

#include "screening/backtest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/formats.h"
#include "data/market.h"
#include "samplemarket/sample_market.h"
#include "screening/screening_run.h"
#include "settings/settings_file.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/generated_market.h"
#include "tests/support/series_file.h"
#include "tests/support/settings_cases.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::DemoSettingsForEveryStock;
using testing::NamedSettings;
using testing::WithEveryCriterion;

std::vector<NamedSettings> SettingsToCompare() {
  std::vector<NamedSettings> all;
  auto demo = DemoSettingsForEveryStock();
  EXPECT_TRUE(demo.ok());
  if (demo.ok()) all.push_back({"demo settings", *demo});
  ScreeningSettings base;
  base.universe.choice = kUniverseAllStocks;
  ScreeningSettings every = WithEveryCriterion(base);
  every.parameters[Parameter::kTradingIndexHigh] = "100";
  all.push_back({"every criterion", every});
  ScreeningSettings index = base;
  index.switches.Tick(Criterion::kTradingIndex);
  index.parameters[Parameter::kTradingIndexHigh] = "60";
  all.push_back({"trading index 0 to 60", index});
  ScreeningSettings mix = base;
  for (Criterion c : {Criterion::kVolumeIncrease, Criterion::kTovin, Criterion::kDipCheck}) {
    mix.switches.Tick(c);
  }
  mix.parameters[Parameter::kVolumeMultiple] = "0.9";
  mix.parameters[Parameter::kTovinHigh] = "80";
  mix.parameters[Parameter::kDipHigh] = "100";
  all.push_back({"volume, Tovin line and dip check", mix});
  ScreeningSettings cross = base;
  cross.switches.Tick(Criterion::kGoldenCross);
  cross.parameters[Parameter::kGoldenCrossShort] = "3";
  cross.parameters[Parameter::kGoldenCrossLong] = "10";
  all.push_back({"golden cross 3, 10", cross});
  return all;
}

// The rows a run on `bar` writes: code and raw close.
std::vector<std::pair<int, float>> RunRows(const Market& market, const ScreeningSettings& settings,
                                           int bar) {
  ScreeningSetup setup;
  setup.market = &market;
  setup.screen_bar = bar;
  auto outcome = RunScreening(setup, FixedScreeningInputs(settings), {});
  EXPECT_TRUE(outcome.ok()) << outcome.status().message();
  std::vector<std::pair<int, float>> rows;
  if (outcome.ok()) {
    for (const ResultRow& row : outcome->rows) rows.emplace_back(row.code, row.close);
  }
  return rows;
}

// The hits of every date of a backtest over bars from..to equal the rows of a run on that date,
// for every `step`th date (and the last) under the first `settings` settings.
void ExpectHitsAreRunRows(const std::filesystem::path& workdir, int from, int to, int step,
                          size_t settings, size_t least_hits) {
  auto market = OpenMarket(workdir);
  ASSERT_TRUE(market.ok()) << market.status().message();
  size_t hits = 0;
  std::vector<NamedSettings> all = SettingsToCompare();
  all.resize(std::min(all.size(), settings));
  for (const NamedSettings& named : all) {
    SCOPED_TRACE(named.name);
    BacktestOptions options;
    options.from_bar = from;
    options.to_bar = to;
    auto result = RunBacktest(*market, named.settings, options);
    ASSERT_TRUE(result.ok()) << result.status().message();
    ASSERT_EQ(result->dates.size(), static_cast<size_t>(to - from + 1));
    std::map<int, std::vector<std::pair<int, float>>> by_bar;
    for (const BacktestHit& hit : result->hits) by_bar[hit.bar].emplace_back(hit.code, hit.close);
    for (int bar = from; bar <= to; bar = bar == to ? to + 1 : std::min(bar + step, to)) {
      SCOPED_TRACE("bar " + std::to_string(bar));
      ASSERT_EQ(by_bar[bar], RunRows(*market, named.settings, bar));
    }
    hits += result->hits.size();
  }
  EXPECT_GE(hits, least_hits);
}

TEST(BacktestIsRuns, SampleMarketOverTwentyOneDates) {
  testing::TempDir dir;
  ASSERT_TRUE(WriteSampleMarket(dir.path(), SampleMarketOptions{}).ok());
  ExpectHitsAreRunRows(dir.path(), 280, 300, 1, 3, 1000);
}

TEST(BacktestIsRuns, StocksThatReadValuesOfTheStockBefore) {
  const testing::GeneratedMarket market;
  ExpectHitsAreRunRows(market.workdir(), 40, 300, 10, 5, 1000);
}

// Weekly files whose bars have closes but no open: no bar counts, so a load keeps the LastBar of
// the load before, which is the stock before's weekly or daily series depending on the date.
TEST(BacktestIsRuns, WeeklyFilesWithoutABarTakeTheLastBarOfTheLoadBefore) {
  const testing::GeneratedMarket market;
  int rewritten = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(market.data())) {
    const std::string name = entry.path().filename().string();
    if (name.size() != 5 || name[0] != 'w' || std::stoi(name.substr(1)) < 1301) continue;
    if (++rewritten % 9 != 0) continue;
    const float code = static_cast<float>(std::stoi(name.substr(1)));
    PriceSeries s;
    ASSERT_TRUE(LoadPriceSeries(DataDir(market.data()), formats::kWeekly, code, s).ok());
    std::vector<testing::BarRecord> bars(300);
    for (int j = 1; j <= 300; ++j) {
      bars[j - 1] = {0, s.High[j], s.Low[j], s.Close[j], s.Volume[j], s.SplitPct[j]};
    }
    testing::WriteFile(entry.path(), testing::EncodeSeriesFile(bars));
  }
  ASSERT_GT(rewritten, 20);
  ExpectHitsAreRunRows(market.workdir(), 250, 300, 2, 5, 100);
}

TEST(Backtest, ResultsDoNotDependOnTheThreads) {
  const testing::GeneratedMarket market;
  auto opened = OpenMarket(market.workdir());
  ASSERT_TRUE(opened.ok());
  const ScreeningSettings settings = SettingsToCompare()[3].settings;
  std::vector<std::string> outputs;
  for (const int threads : {1, 2, 3}) {
    BacktestOptions options;
    options.from_bar = 100;
    options.to_bar = 300;
    options.threads = threads;
    auto result = RunBacktest(*opened, settings, options);
    ASSERT_TRUE(result.ok());
    std::string text;
    for (const BacktestHit& hit : result->hits) {
      text += std::to_string(hit.bar) + " " + std::to_string(hit.code);
      for (const ForwardReturn& r : hit.returns) text += " " + (r ? std::to_string(*r) : "-");
      text += "\n";
    }
    for (const auto& pool : result->baseline_returns) text += std::to_string(pool.size()) + "\n";
    outputs.push_back(text);
  }
  EXPECT_EQ(outputs[0], outputs[1]);
  EXPECT_EQ(outputs[0], outputs[2]);
}

// 1301 of the screening market passes on its last bar only; 7203 has a 2-for-1 split at bar 290.
TEST(Backtest, ForwardReturnsFollowTheSplitAdjustedCloses) {
  testing::MarketFixture m;
  testing::WriteScreeningMarket(m);
  auto market = OpenMarket(m.workdir());
  ASSERT_TRUE(market.ok());
  ScreeningSettings settings;  // nothing ticked: every stock with enough history is a hit
  settings.universe.choice = kUniversePrime;
  BacktestOptions options;
  options.from_bar = 285;
  options.to_bar = 300;
  options.holds = {1, 5, 20};
  auto result = RunBacktest(*market, settings, options);
  ASSERT_TRUE(result.ok()) << result.status().message();
  std::map<std::pair<int, int>, const BacktestHit*> hits;
  for (const BacktestHit& hit : result->hits) hits[{hit.bar, hit.code}] = &hit;
  // 7203 on bar 288: adjusted close 1000 (2000 before the split), five bars later bar 293: 1000.
  const BacktestHit* toyota = hits.at({288, 7203});
  EXPECT_EQ(toyota->close, 2000.0f);  // the raw close, as the results file writes it
  ASSERT_TRUE(toyota->returns[1].has_value());
  EXPECT_DOUBLE_EQ(*toyota->returns[1], 0.0);
  EXPECT_FALSE(toyota->returns[2].has_value());  // bar 308 does not exist
  // 7203 on bar 299: 1010 then 1005 on bar 300.
  EXPECT_DOUBLE_EQ(*hits.at({299, 7203})->returns[0], 1005.0 / 1010.0 - 1);
  // 1301 on bar 299: 495 then 510.
  EXPECT_DOUBLE_EQ(*hits.at({299, 1301})->returns[0], 510.0 / 495.0 - 1);
  // The last bar has no forward return at all.
  for (const ForwardReturn& r : hits.at({300, 1301})->returns) EXPECT_FALSE(r.has_value());
  // The reference index is flat: every return 0 where there is one.
  for (const BacktestDate& date : result->dates) {
    if (date.reference[0]) {
      EXPECT_EQ(*date.reference[0], 0.0);
    }
  }
}

TEST(Backtest, RefusesBadBarsAndPeriods) {
  testing::MarketFixture m;
  testing::WriteScreeningMarket(m);
  auto market = OpenMarket(m.workdir());
  ASSERT_TRUE(market.ok());
  for (const auto& [from, to, hold] :
       {std::tuple{0, 10, 1}, {10, 301, 1}, {20, 10, 1}, {10, 20, 0}, {10, 20, 300}}) {
    BacktestOptions options;
    options.from_bar = from;
    options.to_bar = to;
    options.holds = {hold};
    EXPECT_FALSE(RunBacktest(*market, ScreeningSettings{}, options).ok())
        << from << " " << to << " " << hold;
  }
}

TEST(Backtest, DefaultBarsHaveEnoughHistory) {
  testing::TempDir dir;
  SampleMarketOptions small;
  small.stocks = 20;
  ASSERT_TRUE(WriteSampleMarket(dir.path(), small).ok());
  auto market = OpenMarket(dir.path());
  ASSERT_TRUE(market.ok());
  ScreeningSettings settings;
  const CriteriaParams params = *ConvertCriteriaParams(settings);
  EXPECT_EQ(DefaultBacktestBars(*market, params, settings.switches).from_bar, 53);
  settings.switches.Tick(Criterion::kGoldenCross);
  settings.parameters[Parameter::kGoldenCrossLong] = "120";
  const CriteriaParams longer = *ConvertCriteriaParams(settings);
  const BacktestOptions bars = DefaultBacktestBars(*market, longer, settings.switches);
  EXPECT_EQ(bars.from_bar, 121);
  EXPECT_EQ(bars.to_bar, market->default_screen_bar);
}

TEST(ReturnStats, MeanMedianAndPositiveShare) {
  const ReturnStats odd = StatsOf({0.1, -0.2, 0.3});
  EXPECT_EQ(odd.count, 3);
  EXPECT_DOUBLE_EQ(odd.mean, 0.2 / 3);
  EXPECT_DOUBLE_EQ(odd.median, 0.1);
  EXPECT_DOUBLE_EQ(odd.positive_share, 2.0 / 3);
  EXPECT_DOUBLE_EQ(StatsOf({0.4, 0.1, -0.1, 0.0}).median, 0.05);
  EXPECT_EQ(StatsOf({}).count, 0);
}

}  // namespace
}  // namespace korvane
