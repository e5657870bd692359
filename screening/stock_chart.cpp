#include "screening/stock_chart.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "data/formats.h"
#include "data/price_series.h"
#include "indicators/bands.h"
#include "indicators/moving_average.h"
#include "screening/criteria.h"
#include "screening/fixed_periods.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A series whose bars hold NaN until a routine writes them; the guard slots stay 0.
Series Unwritten() {
  Series series;
  series.fill(kNaN);
  series[0] = series[kSeriesSlots - 1] = 0;
  return series;
}

// Loads and split-adjusts one series file; notes a file that exists but could not be read.
std::unique_ptr<PriceSeries> Load(const Market& market, int period, int code, StockChart& chart) {
  auto series = std::make_unique<PriceSeries>();
  if (!LoadPriceSeries(market.data, period, static_cast<float>(code), *series).ok()) {
    chart.unreadable_files.push_back(SeriesFilePath(period, static_cast<float>(code)));
  }
  AdjustForSplits(*series);
  return series;
}

}  // namespace

StatusOr<StockChart> LoadStockChart(const Market& market, int code, int screen_bar,
                                    AveragePair averages) {
  if (screen_bar < 1 || screen_bar > kBarCount) {
    return Status::Error(
        StatusKind::kInvalidArgument,
        "screening bar " + std::to_string(screen_bar) + " lies outside the calendar (1 to 300)");
  }
  const TradingCalendar& calendar = market.calendar;
  StockChart chart;
  chart.code = code;
  chart.screen_bar = screen_bar;
  chart.screen_date = calendar.yyyymmdd[screen_bar];
  chart.averages = averages;
  int16_t week = 0;
  FindWeekIndex(calendar, static_cast<int16_t>(screen_bar), week);
  chart.screen_week_bar = week;

  const std::unique_ptr<PriceSeries> daily = Load(market, formats::kDaily, code, chart);
  Series short_average = Unwritten(), long_average = Unwritten();
  ComputeMovingAverage(averages.short_period, short_average, daily->AdjClose);
  ComputeMovingAverage(averages.long_period, long_average, daily->AdjClose);

  Series typical{};
  ComputeTypicalPrice(*daily, kBarCount, typical);
  Series middle = Unwritten(), deviation = Unwritten();
  ComputeMovingAverage(kBandAveragePeriod, middle, typical);
  ComputeBandDeviations(*daily, kBandAveragePeriod, kBandDeviationWindow, typical, middle,
                        deviation, kAllBars);
  std::array<Series, 3> upper, lower;
  for (int k = 0; k < 3; ++k) {
    upper[k] = lower[k] = Unwritten();
    const auto sigmas = static_cast<float>(k + 1);
    ComputeUpperBand(*daily, kBandAveragePeriod, kBandDeviationWindow, sigmas, middle, deviation,
                     upper[k], kAllBars);
    ComputeUpperBand(*daily, kBandAveragePeriod, kBandDeviationWindow, -sigmas, middle, deviation,
                     lower[k], kAllBars);
  }

  for (int j = std::max(daily->first_bar(), 1); j <= screen_bar; ++j) {
    ChartBar bar;
    bar.bar = j;
    bar.date = calendar.yyyymmdd[j];
    bar.open = daily->AdjOpen[j];
    bar.high = daily->AdjHigh[j];
    bar.low = daily->AdjLow[j];
    bar.close = daily->AdjClose[j];
    bar.volume = daily->Volume[j];
    bar.short_average = short_average[j];
    bar.long_average = long_average[j];
    bar.middle = middle[j];
    for (int k = 0; k < 3; ++k) {
      bar.upper[k] = upper[k][j];
      bar.lower[k] = lower[k][j];
    }
    chart.bars.push_back(bar);
  }

  const std::unique_ptr<PriceSeries> weekly = Load(market, formats::kWeekly, code, chart);
  Series trading_index = Unwritten();
  ComputeTradingIndex(*weekly, trading_index);
  for (size_t k = 0; k < chart.bars.size(); ++k) {
    int16_t w = 0;
    FindWeekIndex(calendar, static_cast<int16_t>(chart.bars[k].bar), w);
    if (w < 1 || w > kBarCount) continue;
    if (!chart.weeks.empty() && chart.weeks.back().week_bar == w) {
      chart.weeks.back().last_day = static_cast<int>(k);
      continue;
    }
    chart.weeks.push_back({w, calendar.weekly[w], static_cast<int>(k), trading_index[w]});
  }
  return chart;
}

}  // namespace korvane
