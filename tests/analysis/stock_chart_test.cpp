// The chart of one stock: split-adjusted bars up to the screening date, the averages and bands the
// criteria read and the weekly trading index the run reads, on the end-to-end screening market.

#include "analysis/stock_chart.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/explain.h"
#include "data/market.h"
#include "screening/screening_run.h"
#include "tests/screening/market_fixture.h"

namespace korvane {
namespace {

using testing::MarketFixture;

class StockChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::WriteScreeningMarket(market_);
    auto opened = OpenMarket(market_.workdir());
    ASSERT_TRUE(opened.ok()) << opened.status().message();
    opened_ = std::move(*opened);
  }

  StockChart Chart(int code, int bar = 300, AveragePair averages = {5, 25}) {
    auto chart = LoadStockChart(*opened_, code, bar, averages);
    EXPECT_TRUE(chart.ok()) << chart.status().message();
    return chart.ok() ? *chart : StockChart{};
  }

  // The explanation of `code` with every criterion ticked and bounds that let it reach them all.
  StockExplanation Explain(int code) {
    ScreeningSettings settings;
    settings.switches.ticked.fill(true);
    settings.switches.band_fell_below_one_sigma = true;
    settings.parameters[Parameter::kTradingIndexHigh] = "100";
    const ScreeningSetup setup{&*opened_, 300, nullptr, {}, nullptr, true, {}};
    auto explained = ExplainStocks(setup, FixedScreeningInputs(settings), {code});
    EXPECT_TRUE(explained.ok());
    return explained.ok() ? explained->front() : StockExplanation{};
  }

  // Value `name` of the step of `criterion` in `x`.
  static float Value(const StockExplanation& x, Criterion criterion, std::string_view name) {
    for (const ExplainedStep& step : x.steps) {
      if (step.criterion != criterion) continue;
      for (const ExplainedValue& value : step.values) {
        if (value.name == name) return static_cast<float>(value.value);
      }
    }
    ADD_FAILURE() << "no value " << name;
    return 0;
  }

  MarketFixture market_;
  std::optional<Market> opened_;
};

TEST_F(StockChartTest, BarsAreSplitAdjustedUpToScreeningDate) {
  const StockChart chart = Chart(7203);
  ASSERT_EQ(chart.bars.size(), 300u);
  EXPECT_EQ(chart.screen_date, 20240112);
  EXPECT_EQ(chart.bars.front().bar, 1);
  EXPECT_EQ(chart.bars.back().bar, 300);
  EXPECT_EQ(chart.bars.back().date, 20240112);
  // 2000 before the 2-for-1 split at bar 290 draws as 1000.
  EXPECT_EQ(chart.bars[0].open, 1000.0f);
  EXPECT_EQ(chart.bars[288].close, 1000.0f);
  EXPECT_EQ(chart.bars[298].close, 1010.0f);
  EXPECT_EQ(chart.bars[299].close, 1005.0f);
  EXPECT_EQ(chart.bars[299].volume, 9000.0);
  // The 5-bar average of 1000, 1000, 1000, 1010, 1005.
  EXPECT_EQ(chart.bars.back().short_average, 1003.0f);
  EXPECT_TRUE(chart.unreadable_files.empty());

  const StockChart earlier = Chart(7203, 296);
  ASSERT_EQ(earlier.bars.size(), 296u);
  EXPECT_EQ(earlier.bars.back().date, 20240108);
  EXPECT_EQ(earlier.screen_bar, 296);
}

// The averages and bands at the screening bar are the very values the criteria compare, and the
// trading index of the screening week the value the run holds against its bounds.
TEST_F(StockChartTest, ValuesAgreeWithTheCriteria) {
  for (const int code : {1301, 7203, 8306, 2001}) {
    SCOPED_TRACE(code);
    const StockChart chart = Chart(code);
    const StockExplanation x = Explain(code);
    ASSERT_GE(chart.bars.size(), 2u);
    const ChartBar& t = chart.bars.back();
    const ChartBar& before = chart.bars[chart.bars.size() - 2];
    EXPECT_EQ(t.short_average, Value(x, Criterion::kGoldenCross, "short average"));
    EXPECT_EQ(t.long_average, Value(x, Criterion::kGoldenCross, "long average"));
    EXPECT_EQ(before.short_average,
              Value(x, Criterion::kGoldenCross, "short average of the bar before"));
    EXPECT_EQ(t.upper[1], Value(x, Criterion::kBandUpperZone, "+2 sigma"));
    EXPECT_EQ(t.upper[2], Value(x, Criterion::kBandUpperZone, "+3 sigma"));
    EXPECT_EQ(t.upper[0], Value(x, Criterion::kBandBearish, "+1 sigma"));
    EXPECT_EQ(before.upper[0], Value(x, Criterion::kBandBearish, "+1 sigma of the bar before"));
    EXPECT_EQ(t.middle, Value(x, Criterion::kBandBearish, "middle line"));
    // The lower bands mirror the upper ones about the middle line.
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(t.middle - t.lower[k], t.upper[k] - t.middle, 1e-3f * std::abs(t.middle));
    }

    ASSERT_FALSE(chart.weeks.empty());
    EXPECT_EQ(chart.weeks.back().week_bar, chart.screen_week_bar);
    EXPECT_EQ(chart.weeks.back().date, 20240113);
    EXPECT_EQ(chart.weeks.back().last_day, static_cast<int>(chart.bars.size()) - 1);
    EXPECT_EQ(chart.weeks.back().trading_index,
              Value(x, Criterion::kTradingIndex, "trading index"));
  }
}

TEST_F(StockChartTest, WeeksFollowTheDays) {
  const StockChart chart = Chart(1301);
  // Five weekdays a week, the screening day a Friday: each week ends five days after the one
  // before.
  ASSERT_GE(chart.weeks.size(), 3u);
  for (size_t k = 1; k < chart.weeks.size(); ++k) {
    EXPECT_EQ(chart.weeks[k].week_bar, chart.weeks[k - 1].week_bar + 1);
    EXPECT_EQ(chart.weeks[k].last_day - chart.weeks[k - 1].last_day, 5);
  }
  // The weekly series reaches far further back than the 300 days: every week has its index.
  for (const ChartWeek& week : chart.weeks) EXPECT_FALSE(std::isnan(week.trading_index));
}

TEST_F(StockChartTest, EdgesOfTheData) {
  // A late listing starts at its first bar with a close.
  EXPECT_EQ(Chart(6758).bars.front().bar, 250);
  // No series files: nothing to draw, nothing unreadable.
  const StockChart none = Chart(9984);
  EXPECT_TRUE(none.bars.empty());
  EXPECT_TRUE(none.weeks.empty());
  EXPECT_TRUE(none.unreadable_files.empty());
  // An average whose period is not usable draws nothing.
  const StockChart unusable = Chart(1301, 300, {0, 25});
  for (const ChartBar& bar : unusable.bars) EXPECT_TRUE(std::isnan(bar.short_average));
  EXPECT_FALSE(std::isnan(unusable.bars.back().long_average));
  EXPECT_TRUE(std::isnan(unusable.bars[23].long_average));  // bar 24, before its warm-up
  // Bars outside the calendar are refused.
  for (const int bar : {0, 301}) {
    EXPECT_FALSE(LoadStockChart(*opened_, 1301, bar, {5, 25}).ok()) << bar;
  }
}

TEST_F(StockChartTest, UnreadableFileIsNamed) {
  // A folder where the daily file should be: it exists, but cannot be read as a file.
  std::filesystem::remove(market_.data() / "d" / "8" / "d8306");
  std::filesystem::create_directories(market_.data() / "d" / "8" / "d8306");
  const StockChart chart = Chart(8306);
  EXPECT_TRUE(chart.bars.empty());
  ASSERT_EQ(chart.unreadable_files.size(), 1u);
  EXPECT_EQ(chart.unreadable_files[0], "d/8/d8306");
  EXPECT_TRUE(chart.weeks.empty());  // the weeks follow the days drawn
}

// Weekly bars: up to the run's screening week, each bar its own week; the trading index is the
// daily chart's.
TEST_F(StockChartTest, WeeklyBarsUpToTheScreeningWeek) {
  const auto weekly = [&](int bar) {
    return LoadPeriodChart(*opened_, 7203, bar, ChartPeriod::kWeekly, {5, 25}).value();
  };
  const StockChart chart = weekly(300);
  EXPECT_EQ(chart.period, ChartPeriod::kWeekly);
  EXPECT_EQ(chart.screen_bar, 300);
  EXPECT_EQ(chart.screen_date, 20240112);
  ASSERT_EQ(chart.bars.size(), 300u);
  EXPECT_EQ(chart.bars.back().date, 20240113);
  EXPECT_EQ(chart.bars.back().close, 2500.0f);
  EXPECT_EQ(chart.bars.back().open, 2501.0f);
  EXPECT_EQ(chart.bars.back().short_average, 2500.0f);
  ASSERT_EQ(chart.weeks.size(), 300u);
  for (size_t k = 0; k < chart.weeks.size(); ++k) {
    EXPECT_EQ(chart.weeks[k].last_day, static_cast<int>(k));
    EXPECT_EQ(chart.weeks[k].week_bar, chart.bars[k].bar);
  }
  EXPECT_EQ(chart.weeks.back().trading_index, Chart(7203).weeks.back().trading_index);

  // Monday 8 January lies in the last week; Friday 5 January in the week before.
  EXPECT_EQ(weekly(296).bars.back().date, 20240113);
  EXPECT_EQ(weekly(295).screen_bar, 299);
  EXPECT_EQ(weekly(295).bars.back().date, 20240106);
}

// Monthly bars from the monthly files and calendar, split-adjusted, up to the month of the
// screening date; the trading index of the last week dated in each month.
TEST_F(StockChartTest, MonthlyBarsUpToTheScreeningMonth) {
  using namespace std::chrono;
  market_.WriteMonthlyCalendar(testing::MonthEndCalendar(2024y / January));
  auto months = testing::FlatBars(2000, 90000);
  for (int m = 299; m <= 300; ++m) months[m - 1] = {1000, 1000, 1000, 1000, 100000, 0};
  months[298].split = 100;  // one share into two in December 2023
  market_.WriteSeries(3, 7203, months);
  opened_ = OpenMarket(market_.workdir()).value();  // the data directory lists its new files
  const auto monthly = [&](int bar) {
    return LoadPeriodChart(*opened_, 7203, bar, ChartPeriod::kMonthly, {12, 24});
  };

  const StockChart chart = monthly(300).value();
  EXPECT_EQ(chart.screen_bar, 300);
  ASSERT_EQ(chart.bars.size(), 300u);
  EXPECT_EQ(chart.bars.back().date, 20240131);
  EXPECT_EQ(chart.bars.front().close, 1000.0f);  // 2000 before the split
  EXPECT_EQ(chart.bars.back().volume, 100000.0);
  EXPECT_EQ(chart.bars.back().long_average, 1000.0f);
  EXPECT_TRUE(std::isnan(chart.bars[22].long_average));  // bar 23, before its warm-up
  // January's last week is the screening week; December's ends on Saturday 30 December.
  ASSERT_GE(chart.weeks.size(), 2u);
  EXPECT_EQ(chart.weeks.back().week_bar, 300);
  EXPECT_EQ(chart.weeks.back().last_day, 299);
  EXPECT_EQ(chart.weeks[chart.weeks.size() - 2].date, 20231230);
  EXPECT_EQ(chart.weeks[chart.weeks.size() - 2].last_day, 298);

  // Friday 29 December 2023 (daily bar 290) lies in the month before.
  ASSERT_EQ(opened_->calendar.yyyymmdd[290], 20231229);
  EXPECT_EQ(monthly(290).value().bars.back().date, 20231231);
  // A stock without a monthly file has no bars.
  EXPECT_TRUE(
      LoadPeriodChart(*opened_, 1301, 300, ChartPeriod::kMonthly, {12, 24}).value().bars.empty());
  // Without the monthly calendar, the failure names it.
  std::filesystem::remove(market_.data() / "date.mon");
  opened_ = OpenMarket(market_.workdir()).value();
  const auto missing = monthly(300);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.status().message().find("date.mon"), std::string::npos)
      << missing.status().message();
}

}  // namespace
}  // namespace korvane
