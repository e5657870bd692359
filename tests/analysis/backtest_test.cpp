// The backtest screens each date exactly as a run on that bar does: the hits of every date are the
// rows `screen --bar` writes, on whole markets, on stocks that read values the stock before left,
// and on stocks whose weekly file has no bar (their LastBar is the load's before). And its forward
// returns follow the split-adjusted closes.

#include "analysis/backtest.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analysis/backtest_export.h"
#include "analysis/backtest_summary.h"
#include "data/formats.h"
#include "data/market.h"
#include "samplemarket/sample_market.h"
#include "screening/screening_run.h"
#include "settings/settings_file.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/file_faults.h"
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
  index.parameters[Parameter::kTradingIndexHigh] = "50";
  all.push_back({"trading index 0 to 50", index});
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

// Rewrites every ninth weekly file of `market` with closes but no open: no bar counts, so a load
// keeps the LastBar of the load before, which is the stock before's weekly or daily series
// depending on the date.
void DropWeeklyOpens(const testing::GeneratedMarket& market) {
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
}

TEST(BacktestIsRuns, WeeklyFilesWithoutABarTakeTheLastBarOfTheLoadBefore) {
  const testing::GeneratedMarket market;
  ASSERT_NO_FATAL_FAILURE(DropWeeklyOpens(market));
  ExpectHitsAreRunRows(market.workdir(), 250, 300, 2, 5, 100);
}

// The hits of a backtest as text with every bit of their values, formed one at a time where the
// result does not keep them.
std::string FormedHitsText(const BacktestResult& result) {
  std::string text;
  ForEachHit(result, [&](const BacktestHit& hit) {
    char line[96];
    std::snprintf(line, sizeof line, "%d %d %d %a", hit.bar, hit.date, hit.code, hit.close);
    text += line + (" " + hit.name);
    for (const ForwardReturn& r : hit.returns) {
      std::snprintf(line, sizeof line, " %a", r ? *r : -99.0);
      text += line;
    }
    text += "\n";
  });
  return text;
}

std::vector<double> AllReturns(const BacktestResult& result, size_t h, bool baseline) {
  std::vector<double> values;
  if (baseline) {
    ForEachBaselineReturn(result, h, [&](float r) { values.push_back(r); });
  } else {
    ForEachHitReturn(result, h, [&](double r) { values.push_back(r); });
  }
  return values;
}

// A backtest that does not keep its hits (as the command line runs it, so that memory stays the
// same whatever the hits and holding periods) forms the very hits and returns of one that keeps
// them, on stocks screened in universe order among them, and so the same summary and files.
TEST(Backtest, HitsNotKeptAreFormedAsTheKeptOnes) {
  const testing::GeneratedMarket market;
  ASSERT_NO_FATAL_FAILURE(DropWeeklyOpens(market));
  auto opened = OpenMarket(market.workdir());
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  size_t hits = 0;
  for (const NamedSettings& named : SettingsToCompare()) {
    SCOPED_TRACE(named.name);
    BacktestOptions options;
    options.from_bar = 200;
    options.to_bar = 300;
    options.holds = {1, 7, 99, 299};
    auto kept = RunBacktest(*opened, named.settings, options);
    options.keep_hits = false;
    auto formed = RunBacktest(*opened, named.settings, options);
    ASSERT_TRUE(kept.ok() && formed.ok());
    EXPECT_TRUE(formed->hits.empty());
    EXPECT_EQ(HitCount(*formed), HitCount(*kept));
    hits += HitCount(*kept);
    EXPECT_EQ(FormedHitsText(*formed), FormedHitsText(*kept));
    for (size_t h = 0; h < options.holds.size(); ++h) {
      for (const bool baseline : {false, true}) {
        EXPECT_EQ(AllReturns(*formed, h, baseline), AllReturns(*kept, h, baseline)) << h;
      }
    }
    const BacktestSummary summary = SummarizeBacktest(*kept);
    EXPECT_EQ(BacktestHitsCsv(*formed), BacktestHitsCsv(*kept));
    EXPECT_EQ(BacktestJson(SummarizeBacktest(*formed), *formed, named.settings, options),
              BacktestJson(summary, *kept, named.settings, options));
    // The narrowed result of the window keeps its hits, whichever way it was run.
    if (kept->hits.empty()) continue;
    const int code = kept->hits.front().code;
    EXPECT_EQ(FormedHitsText(HitsOfStock(*formed, code)), FormedHitsText(HitsOfStock(*kept, code)));
  }
  EXPECT_GT(hits, 100u);
}

// Stocks at the edges of every check on the last bars, through the dates where they cross them.
TEST(BacktestIsRuns, StocksAtTheEdgesOfTheChecks) {
  testing::MarketFixture m;
  testing::WriteGateMarket(m);
  ExpectHitsAreRunRows(m.workdir(), 285, 300, 1, SettingsToCompare().size(), 40);
}

// The hits of a backtest, as text.
std::string HitsText(const BacktestResult& result) {
  std::string text;
  for (const BacktestHit& hit : result.hits) {
    text += std::to_string(hit.bar) + " " + std::to_string(hit.code) + "\n";
  }
  return text;
}

// A backtest screens the universe it built, whatever happens to the work file meanwhile: another
// thread rewriting it with every stock throughout (and once right after the build wrote it), or a
// data directory where it cannot be written and an old work file lists every stock.
TEST(Backtest, ScreensTheUniverseItBuiltWhateverHappensToTheWorkFile) {
  const testing::GeneratedMarket market;
  auto opened = OpenMarket(market.workdir());
  ASSERT_TRUE(opened.ok());
  ScreeningSettings settings = SettingsToCompare()[2].settings;
  settings.universe.choice = kUniversePrime;
  BacktestOptions options;
  options.from_bar = 290;
  options.to_bar = 300;
  auto alone = RunBacktest(*opened, settings, options);
  ASSERT_TRUE(alone.ok()) << alone.status().message();
  ASSERT_FALSE(alone->hits.empty());
  const std::filesystem::path work_file = market.data() / "KENKUBUN.TBL";
  const UniverseResult every =
      BuildUniverse(opened->data, opened->workdir, {kUniverseAllStocks, ""}, {});
  ASSERT_GT(every.entries.size(), static_cast<size_t>(alone->universe_records));
  const std::string every_stock = testing::ReadFile(work_file);

  {
    std::atomic<bool> done{false};
    std::thread rewriter([&] {
      while (!done) testing::WriteFile(work_file, every_stock);
    });
    testing::ScopedFileWriteCalls rewritten_after_build(
        {.rename = [&](const char* from, const char* to) {
          const int renamed = ::rename(from, to);
          if (std::string_view(to).ends_with("KENKUBUN.TBL")) testing::WriteFile(to, every_stock);
          return renamed;
        }});
    auto beside = RunBacktest(*opened, settings, options);
    done = true;
    rewriter.join();
    ASSERT_TRUE(beside.ok()) << beside.status().message();
    EXPECT_FALSE(beside->universe_failed);
    EXPECT_EQ(beside->universe_records, alone->universe_records);
    EXPECT_EQ(beside->hits.size(), alone->hits.size());
    EXPECT_TRUE(HitsText(*beside) == HitsText(*alone));
  }
  {
    testing::WriteFile(work_file, every_stock);
    testing::ScopedFileWriteCalls data_read_only(
        {.open = [&](const char* path, int flags, mode_t mode) {
          if (std::string_view(path).starts_with(market.data().string())) {
            errno = EROFS;
            return -1;
          }
          return ::open(path, flags, mode);
        }});
    std::vector<UniverseFailure> failures;
    BacktestCallbacks callbacks;
    callbacks.universe_failure = [&](const UniverseFailure& f) { failures.push_back(f); };
    auto read_only = RunBacktest(*opened, settings, options, callbacks);
    ASSERT_TRUE(read_only.ok()) << read_only.status().message();
    EXPECT_TRUE(read_only->universe_failed);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].number, kUniverseErrorFileAccess);
    EXPECT_EQ(read_only->universe_records, alone->universe_records);
    EXPECT_EQ(read_only->hits.size(), alone->hits.size());
    EXPECT_TRUE(HitsText(*read_only) == HitsText(*alone));
    EXPECT_EQ(testing::ReadFile(work_file), every_stock);
  }
}

// The stocks are prepared, and the dates screened, on as many threads as the options say; every
// bit of the hits, of each date's means and of the baseline is the same for any number, also where
// stocks are screened in universe order among the others.
TEST(Backtest, ResultsDoNotDependOnTheThreads) {
  const testing::GeneratedMarket market;
  ASSERT_NO_FATAL_FAILURE(DropWeeklyOpens(market));
  auto opened = OpenMarket(market.workdir());
  ASSERT_TRUE(opened.ok());
  const ScreeningSettings settings = SettingsToCompare()[3].settings;
  std::vector<std::string> outputs;
  for (const int threads : {1, 2, 3, 7}) {
    BacktestOptions options;
    options.from_bar = 100;
    options.to_bar = 300;
    options.holds = {1, 5, 60};
    options.threads = threads;
    auto result = RunBacktest(*opened, settings, options);
    ASSERT_TRUE(result.ok());
    std::string text = FormedHitsText(*result);
    const auto add = [&](const ForwardReturn& r) {
      char value[32];
      std::snprintf(value, sizeof value, " %a", r ? *r : -99.0);
      text += value;
    };
    for (const BacktestDate& date : result->dates) {
      text += std::to_string(date.bar) + " " + std::to_string(date.hits);
      for (size_t h = 0; h < result->holds.size(); ++h) {
        add(date.hit_mean[h]);
        add(date.baseline_mean[h]);
        add(date.reference[h]);
      }
      text += "\n";
    }
    for (size_t h = 0; h < result->holds.size(); ++h) {
      for (const double r : AllReturns(*result, h, /*baseline=*/true)) add(r);
      text += "\n";
    }
    outputs.push_back(text);
  }
  for (size_t i = 1; i < outputs.size(); ++i) EXPECT_TRUE(outputs[0] == outputs[i]) << i;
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
  for (const auto& key : {std::pair{288, 7203}, {299, 7203}, {299, 1301}, {300, 1301}}) {
    ASSERT_TRUE(hits.contains(key)) << key.first << " " << key.second;
    ASSERT_EQ(hits[key]->returns.size(), 3u);
  }
  // 7203 on bar 288: adjusted close 1000 (2000 before the split), five bars later bar 293: 1000.
  const BacktestHit* toyota = hits[{288, 7203}];
  EXPECT_EQ(toyota->close, 2000.0f);  // the raw close, as the results file writes it
  ASSERT_TRUE(toyota->returns[1].has_value());
  EXPECT_DOUBLE_EQ(*toyota->returns[1], 0.0);
  EXPECT_FALSE(toyota->returns[2].has_value());  // bar 308 does not exist
  // 7203 on bar 299: 1010 then 1005 on bar 300.
  const ForwardReturn& toyota_299 = hits[{299, 7203}]->returns[0];
  ASSERT_TRUE(toyota_299.has_value());
  EXPECT_DOUBLE_EQ(*toyota_299, 1005.0 / 1010.0 - 1);
  // 1301 on bar 299: 495 then 510.
  const ForwardReturn& kyokuyo_299 = hits[{299, 1301}]->returns[0];
  ASSERT_TRUE(kyokuyo_299.has_value());
  EXPECT_DOUBLE_EQ(*kyokuyo_299, 510.0 / 495.0 - 1);
  // The last bar has no forward return at all.
  for (const ForwardReturn& r : hits[{300, 1301}]->returns) EXPECT_FALSE(r.has_value());
  // The reference index is flat: every return 0 where there is one, none on the last bar.
  ASSERT_EQ(result->dates.size(), 16u);
  for (const BacktestDate& date : result->dates) {
    ASSERT_EQ(date.reference.size(), 3u);
    EXPECT_EQ(date.reference[0].has_value(), date.bar < 300) << date.bar;
    if (date.reference[0]) {
      EXPECT_EQ(*date.reference[0], 0.0);
    }
  }
}

// A close of 0 on the screening bar or on the bar a holding period ends leaves no return: the
// stock is no hit on that bar (the daily close check) and adds nothing to the baseline. The
// reference's returns are kept in single precision.
TEST(Backtest, CloseOfZeroLeavesNoReturn) {
  testing::MarketFixture m;
  using namespace std::chrono;
  m.WriteCalendars(testing::WeekdayCalendar(2024y / January / 12),
                   testing::SaturdayCalendar(2024y / January / 13));
  m.AddStock(1001, "日経平均");
  auto reference = testing::FlatBars(30000, 1000);
  for (int j = 1; j <= 300; ++j) reference[j - 1].close = static_cast<float>(30000 + j);
  m.WriteSeries(1, 1001, reference);
  m.WriteSeries(2, 1001, testing::FlatBars(30000, 1000));
  m.AddStock(1301, "ZERO");
  m.WriteSeries(2, 1301, testing::FlatBars(500, 10000));
  auto zero = testing::FlatBars(500, 1000);
  zero[294].close = 0;  // bar 295 trades but closes at 0
  m.WriteSeries(1, 1301, zero);
  m.AddStock(1302, "FLAT");
  m.WriteSeries(2, 1302, testing::FlatBars(600, 10000));
  m.WriteSeries(1, 1302, testing::FlatBars(600, 1000));
  m.WriteCodeTable("T1Code.Tbl", "1001,1301,1302\r\n");
  auto market = OpenMarket(m.workdir());
  ASSERT_TRUE(market.ok()) << market.status().message();
  BacktestOptions options;
  options.from_bar = 290;
  options.to_bar = 296;
  options.holds = {1, 5};
  auto result = RunBacktest(*market, ScreeningSettings{}, options);
  ASSERT_TRUE(result.ok()) << result.status().message();

  std::map<std::pair<int, int>, std::vector<ForwardReturn>> returns;
  for (const BacktestHit& hit : result->hits) returns[{hit.bar, hit.code}] = hit.returns;
  EXPECT_FALSE(returns.contains({295, 1301}));  // its close on the screening bar is 0
  EXPECT_TRUE(returns.contains({295, 1302}));
  const struct {
    int bar;
    std::vector<ForwardReturn> expected;
  } cases[] = {
      {290, {0.0, std::nullopt}},  // five bars later is bar 295
      {294, {std::nullopt, 0.0}},  // one bar later is bar 295
      {296, {0.0, std::nullopt}},  // five bars later is past the last bar
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(returns.contains({c.bar, 1301})) << c.bar;
    EXPECT_EQ((returns[{c.bar, 1301}]), c.expected) << c.bar;
  }
  // The baseline: 7 dates of two stocks, less 1301 on bars 294 and 295 (one bar), and less 1301
  // on bars 290 and 295 and both on bar 296 (five bars).
  EXPECT_EQ(AllReturns(*result, 0, /*baseline=*/true).size(), 12u);
  EXPECT_EQ(AllReturns(*result, 1, /*baseline=*/true).size(), 10u);

  for (const BacktestDate& date : result->dates) {
    SCOPED_TRACE(date.bar);
    ASSERT_EQ(date.reference.size(), 2u);
    ASSERT_TRUE(date.reference[0].has_value());
    const double exact = (30000.0 + date.bar + 1) / (30000.0 + date.bar) - 1;
    EXPECT_EQ(*date.reference[0], static_cast<double>(static_cast<float>(exact)));
    EXPECT_NE(*date.reference[0], exact);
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
