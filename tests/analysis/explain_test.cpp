// Explanations of single stocks: the path a run takes with each, step by step, and the agreement
// with the run itself: a stock is in the results exactly when its explanation says it passes, with
// the same results line, on whole markets and on stocks that read values the stock before left.

#include "analysis/explain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/market.h"
#include "samplemarket/sample_market.h"
#include "screening/screening_run.h"
#include "settings/settings_file.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/generated_market.h"
#include "tests/support/settings_cases.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::MarketFixture;
using R = StepResult;

// --- Agreement with the run -------------------------------------------------------------------

using testing::DemoSettingsForEveryStock;
using testing::NamedSettings;
using testing::WithEveryCriterion;

// The demo settings, every criterion, and each criterion alone with bounds wide enough that the
// criteria after the first are reached.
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
  for (int n = 0; n < kCriterionCount; ++n) {
    ScreeningSettings alone = base;
    alone.switches.Tick(static_cast<Criterion>(n));
    alone.switches.band_between_one_sigma_and_middle = true;
    alone.parameters[Parameter::kTradingIndexHigh] = "60";
    alone.parameters[Parameter::kVolumeMultiple] = "0.8";
    alone.parameters[Parameter::kTovinHigh] = "90";
    alone.parameters[Parameter::kDipHigh] = "100";
    all.push_back({"criterion " + std::to_string(n) + " alone", alone});
  }
  return all;
}

// Every code of the universe the settings choose, in universe order.
std::vector<int> UniverseCodes(const Market& market, const ScreeningSettings& settings) {
  const UniverseResult universe =
      BuildUniverse(market.data, market.workdir, settings.universe, UniverseCallbacks{});
  std::vector<int> codes;
  for (const StockEntry& entry : universe.entries) codes.push_back(static_cast<int>(entry.code));
  return codes;
}

// Runs the screening and explains every stock of its universe; both must agree on every stock.
// The comparison means something only when at least `least_passed` explanations passed and
// `least_failed` failed.
void ExpectAgreement(const std::filesystem::path& workdir, const std::vector<int>& bars,
                     size_t least_passed = 100, size_t least_failed = 1000) {
  auto market = OpenMarket(workdir);
  ASSERT_TRUE(market.ok()) << market.status().message();
  size_t passed = 0, explained = 0;
  for (const NamedSettings& named : SettingsToCompare()) {
    for (const int bar : bars) {
      SCOPED_TRACE(named.name + ", bar " + std::to_string(bar));
      const ScreeningSetup setup{&*market, bar, nullptr, {}, nullptr, true, {}};
      const FixedScreeningInputs inputs(named.settings);
      auto run = RunScreening(setup, inputs, ScreeningCallbacks{});
      ASSERT_TRUE(run.ok()) << run.status().message();
      std::map<int, const ResultRow*> rows;
      for (const ResultRow& row : run->rows) rows.emplace(row.code, &row);

      const std::vector<int> codes = UniverseCodes(*market, named.settings);
      auto explanations = ExplainStocks(setup, inputs, codes);
      ASSERT_TRUE(explanations.ok()) << explanations.status().message();
      ASSERT_EQ(explanations->size(), codes.size());
      for (const StockExplanation& x : *explanations) {
        const auto row = rows.find(x.code);
        ASSERT_EQ(x.passed, row != rows.end()) << "code " << x.code;
        // The steps say the same: a screened stock's steps all pass (or are not ticked) exactly
        // when it passes.
        const bool steps_pass =
            x.not_screened == NotScreened::kNo &&
            std::all_of(x.steps.begin(), x.steps.end(), [](const ExplainedStep& step) {
              return step.result == R::kPass || step.result == R::kSkipped;
            });
        ASSERT_EQ(steps_pass, x.passed) << "code " << x.code;
        ++explained;
        if (!x.passed) continue;
        ++passed;
        ASSERT_TRUE(x.row.has_value());
        // The same line of the results file (the running number aside).
        EXPECT_EQ(EncodeResultsFile(0, {*x.row}), EncodeResultsFile(0, {*row->second}))
            << "code " << x.code;
      }
    }
  }
  EXPECT_GE(passed, least_passed);
  EXPECT_GE(explained - passed, least_failed);
}

TEST(ExplainAgreesWithTheRun, EveryStockOfTheSampleMarket) {
  testing::TempDir dir;
  ASSERT_TRUE(WriteSampleMarket(dir.path(), SampleMarketOptions{}).ok());
  ExpectAgreement(dir.path(), {300, 200});
}

// Stocks whose series end early read values the stock before left in the run's series: the trading
// index of a weekly series that ends before the screening week, the result columns of a daily
// series without opens after its LastBar.
TEST(ExplainAgreesWithTheRun, StocksThatReadValuesOfTheStockBefore) {
  const testing::GeneratedMarket market;
  ExpectAgreement(market.workdir(), {300, 291, 150, 53});
}

// Stocks at the edges of every check, on the bars where they cross them: 51, 52 and 53 bars of
// weekly and daily history, a close of 0 on the screening bar and in the screening week, weekly
// bars ending one week before the screening week.
TEST(ExplainAgreesWithTheRun, StocksAtTheEdgesOfTheChecks) {
  MarketFixture m;
  testing::WriteGateMarket(m);
  ExpectAgreement(m.workdir(), {300, 299, 296, 295}, 40, 200);

  auto market = OpenMarket(m.workdir());
  ASSERT_TRUE(market.ok());
  ScreeningSettings settings;
  settings.switches.Tick(Criterion::kTradingIndex);
  settings.parameters[Parameter::kTradingIndexHigh] = "100";
  const ScreeningSetup setup{&*market, 300, nullptr, {}, nullptr, true, {}};
  auto explained =
      ExplainStocks(setup, FixedScreeningInputs(settings), {1301, 1302, 1304, 1305, 1307, 1308});
  ASSERT_TRUE(explained.ok());
  // The check each stops at, or the last it passes, with the bars between or the close it saw.
  const struct {
    size_t step;
    StageCheck check;
    StepResult result;
    double value;
  } expected[] = {
      {0, StageCheck::kWeeklyHistory, R::kFail, 51}, {0, StageCheck::kWeeklyHistory, R::kPass, 52},
      {3, StageCheck::kDailyHistory, R::kFail, 51},  {3, StageCheck::kDailyHistory, R::kPass, 52},
      {4, StageCheck::kDailyClose, R::kFail, 0},     {1, StageCheck::kWeeklyClose, R::kFail, 0},
  };
  for (size_t k = 0; k < std::size(expected); ++k) {
    const StockExplanation& x = (*explained)[k];
    SCOPED_TRACE(x.code);
    ASSERT_GT(x.steps.size(), expected[k].step);
    const ExplainedStep& step = x.steps[expected[k].step];
    EXPECT_FALSE(step.criterion.has_value());
    EXPECT_EQ(step.check, expected[k].check);
    EXPECT_EQ(step.result, expected[k].result);
    ASSERT_FALSE(step.values.empty());
    EXPECT_EQ(step.values.back().value, expected[k].value);
  }
}

// --- The path of one stock --------------------------------------------------------------------

class ExplainOnTheScreeningMarket : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteScreeningMarket(market_);
    auto opened = OpenMarket(market_.workdir());
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    opened_.emplace(std::move(*opened));
    settings_ = DecodeSettingsFile(testing::ScreeningMarketSettingsFile(), "settings").value();
  }

  StockExplanation Explain(int code) {
    const ScreeningSetup setup{&*opened_, opened_->default_screen_bar, nullptr, {}, nullptr, true,
                               {}};
    auto explained = ExplainStocks(setup, FixedScreeningInputs(settings_), {code});
    EXPECT_TRUE(explained.ok()) << explained.status().message();
    return explained.ok() ? explained->front() : StockExplanation{};
  }

  // The captions and results of the steps, in order.
  static std::vector<std::pair<std::string, StepResult>> Path(const StockExplanation& x) {
    std::vector<std::pair<std::string, StepResult>> path;
    for (const ExplainedStep& step : x.steps)
      path.emplace_back(StepCaption(step, false), step.result);
    return path;
  }

  MarketFixture market_;
  std::optional<Market> opened_;
  ScreeningSettings settings_;
};

TEST_F(ExplainOnTheScreeningMarket, PassingStockShowsEveryStepAndItsRow) {
  const StockExplanation x = Explain(7203);
  EXPECT_TRUE(x.passed);
  EXPECT_EQ(x.name, "トヨタ自動車");
  EXPECT_EQ(x.record, 6);
  EXPECT_EQ(x.date, 20240112);
  const std::vector<std::pair<std::string, StepResult>> expected = {
      {"weekly history", R::kPass}, {"weekly close", R::kPass}, {"売買指数", R::kPass},
      {"daily history", R::kPass},  {"daily close", R::kPass},  {"出来高増加", R::kPass}};
  EXPECT_EQ(Path(x), expected);
  ASSERT_TRUE(x.row.has_value());
  EXPECT_EQ(x.row->code, 7203);
  // The trading index with its nine components and their scores.
  const ExplainedStep& index = x.steps[2];
  ASSERT_EQ(index.values.size(), 19u);
  EXPECT_NEAR(index.values[0].value, 32.6, 0.01);
  EXPECT_EQ(index.threshold, "0 to 50");
  // Volume 9000 over the 5-day mean 5200.
  const ExplainedStep& volume = x.steps[5];
  ASSERT_EQ(volume.values.size(), 1u);
  EXPECT_FLOAT_EQ(volume.values[0].value, 9000.0f / 5200.0f);
  EXPECT_EQ(volume.threshold, "at least 1.3 times the mean of the 5 days before");
}

TEST_F(ExplainOnTheScreeningMarket, FailingStepsStopTheRunAndTheRestIsNotReached) {
  struct Case {
    int code;
    std::vector<std::pair<std::string, StepResult>> path;
  };
  const Case cases[] = {
      // The trading index 54.83 lies above the upper bound 50.
      {7974,
       {{"weekly history", R::kPass},
        {"weekly close", R::kPass},
        {"売買指数", R::kFail},
        {"daily history", R::kNotReached},
        {"daily close", R::kNotReached},
        {"出来高増加", R::kNotReached}}},
      // Weekly history from bar 260: too short.
      {1332,
       {{"weekly history", R::kFail},
        {"weekly close", R::kNotReached},
        {"売買指数", R::kNotReached},
        {"daily history", R::kNotReached},
        {"daily close", R::kNotReached},
        {"出来高増加", R::kNotReached}}},
      // Daily history from bar 250: too short.
      {6758,
       {{"weekly history", R::kPass},
        {"weekly close", R::kPass},
        {"売買指数", R::kPass},
        {"daily history", R::kFail},
        {"daily close", R::kNotReached},
        {"出来高増加", R::kNotReached}}},
      // Flat volume.
      {2001,
       {{"weekly history", R::kPass},
        {"weekly close", R::kPass},
        {"売買指数", R::kPass},
        {"daily history", R::kPass},
        {"daily close", R::kPass},
        {"出来高増加", R::kFail}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const StockExplanation x = Explain(c.code);
    EXPECT_FALSE(x.passed);
    EXPECT_FALSE(x.row.has_value());
    EXPECT_EQ(x.not_screened, NotScreened::kNo);
    EXPECT_EQ(Path(x), c.path);
  }
  // What a step that was not reached would have said: 7974's volume of 5000 over 1000.
  const StockExplanation x = Explain(7974);
  EXPECT_FLOAT_EQ(x.steps.back().values[0].value, 5.0f);
}

TEST_F(ExplainOnTheScreeningMarket, StocksTheRunDoesNotScreen) {
  // A stock without any series file: the run reads zeros and fails it, and the explanation says
  // there are no files instead of steps made of zeros and what the stock before left.
  const StockExplanation no_file = Explain(9984);
  EXPECT_EQ(no_file.not_screened, NotScreened::kNo);
  EXPECT_FALSE(no_file.passed);
  EXPECT_TRUE(no_file.no_series_files);
  EXPECT_TRUE(no_file.listed);
  EXPECT_TRUE(no_file.steps.empty());

  // An index code in the universe is listed but never screened.
  const StockExplanation index = Explain(1001);
  EXPECT_EQ(index.not_screened, NotScreened::kCodeBelow1301);
  EXPECT_EQ(index.record, 1);
  EXPECT_TRUE(index.steps.empty());

  // A code the universe does not hold: said so, with what its path would have been.
  const StockExplanation absent = Explain(4502);
  EXPECT_EQ(absent.not_screened, NotScreened::kNotInUniverse);
  EXPECT_EQ(absent.record, 0);
  EXPECT_FALSE(absent.passed);
  EXPECT_FALSE(absent.listed);
  EXPECT_TRUE(absent.no_series_files);
  EXPECT_TRUE(absent.steps.empty());
  // A stock with its files keeps its steps.
  const StockExplanation with_files = Explain(7203);
  EXPECT_FALSE(with_files.no_series_files);
  EXPECT_TRUE(with_files.listed);
  EXPECT_FALSE(with_files.steps.empty());
}

TEST_F(ExplainOnTheScreeningMarket, CodesComeBackInTheOrderAsked) {
  const ScreeningSetup setup{&*opened_, opened_->default_screen_bar, nullptr, {}, nullptr, true,
                             {}};
  auto explained = ExplainStocks(setup, FixedScreeningInputs(settings_), {8306, 1301, 8306, 4502});
  ASSERT_TRUE(explained.ok());
  std::vector<int> codes;
  for (const StockExplanation& x : *explained) codes.push_back(x.code);
  EXPECT_EQ(codes, (std::vector<int>{8306, 1301, 8306, 4502}));
  EXPECT_TRUE((*explained)[0].passed);
  EXPECT_TRUE((*explained)[1].passed);
  // Nothing was written into the working directory.
  EXPECT_FALSE(std::filesystem::exists(market_.workdir() / "Zarek8.TXT"));
}

TEST_F(ExplainOnTheScreeningMarket, UntickedTradingIndexIsComputedButNotTested) {
  settings_.switches.Tick(Criterion::kTradingIndex, false);
  const StockExplanation x = Explain(7974);
  EXPECT_TRUE(x.passed);
  const std::vector<std::pair<std::string, StepResult>> expected = {{"weekly history", R::kPass},
                                                                    {"売買指数", R::kSkipped},
                                                                    {"daily history", R::kPass},
                                                                    {"daily close", R::kPass},
                                                                    {"出来高増加", R::kPass}};
  EXPECT_EQ(Path(x), expected);
}

}  // namespace
}  // namespace korvane
