#include "analysis/stock_chart.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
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

using BarDates = std::array<int32_t, kBarCount + 1>;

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

int FilePeriod(ChartPeriod period) {
  switch (period) {
    case ChartPeriod::kWeekly:
      return formats::kWeekly;
    case ChartPeriod::kMonthly:
      return formats::kMonthly;
    case ChartPeriod::kDaily:
      break;
  }
  return formats::kDaily;
}

// The bars of `series` from its first bar with a close to `last`, dated by `dates`, with the
// averages and bands of the chart computed over the whole series.
void AddBars(const PriceSeries& series, int last, const BarDates& dates, StockChart& chart) {
  Series short_average = Unwritten(), long_average = Unwritten();
  ComputeMovingAverage(chart.averages.short_period, short_average, series.AdjClose);
  ComputeMovingAverage(chart.averages.long_period, long_average, series.AdjClose);

  Series typical{};
  ComputeTypicalPrice(series, kBarCount, typical);
  Series middle = Unwritten(), deviation = Unwritten();
  ComputeMovingAverage(kBandAveragePeriod, middle, typical);
  ComputeBandDeviations(series, kBandAveragePeriod, kBandDeviationWindow, typical, middle,
                        deviation, kAllBars);
  std::array<Series, 3> upper, lower;
  for (int k = 0; k < 3; ++k) {
    upper[k] = lower[k] = Unwritten();
    const auto sigmas = static_cast<float>(k + 1);
    ComputeUpperBand(series, kBandAveragePeriod, kBandDeviationWindow, sigmas, middle, deviation,
                     upper[k], kAllBars);
    ComputeUpperBand(series, kBandAveragePeriod, kBandDeviationWindow, -sigmas, middle, deviation,
                     lower[k], kAllBars);
  }

  for (int j = std::max(series.first_bar(), 1); j <= last; ++j) {
    ChartBar bar;
    bar.bar = j;
    bar.date = dates[static_cast<size_t>(j)];
    bar.open = series.AdjOpen[j];
    bar.high = series.AdjHigh[j];
    bar.low = series.AdjLow[j];
    bar.close = series.AdjClose[j];
    bar.volume = series.Volume[j];
    bar.short_average = short_average[j];
    bar.long_average = long_average[j];
    bar.middle = middle[j];
    for (int k = 0; k < 3; ++k) {
      bar.upper[k] = upper[k][j];
      bar.lower[k] = lower[k][j];
    }
    chart.bars.push_back(bar);
  }
}

// The weekly trading index at the chart's bars: `week_of` gives the weekly bar a chart bar falls
// in (0 for none); bars of one week share one point, at the last of them.
void AddWeeks(const Market& market, const std::function<int(int)>& week_of, StockChart& chart) {
  const std::unique_ptr<PriceSeries> weekly = Load(market, formats::kWeekly, chart.code, chart);
  Series trading_index = Unwritten();
  ComputeTradingIndex(*weekly, trading_index);
  for (size_t k = 0; k < chart.bars.size(); ++k) {
    const int w = week_of(chart.bars[k].bar);
    if (w < 1 || w > kBarCount) continue;
    if (!chart.weeks.empty() && chart.weeks.back().week_bar == w) {
      chart.weeks.back().last_day = static_cast<int>(k);
      continue;
    }
    chart.weeks.push_back(
        {w, market.calendar.weekly[static_cast<size_t>(w)], static_cast<int>(k), trading_index[w]});
  }
}

int WeekOfDay(const TradingCalendar& calendar, int daily_bar) {
  int16_t week = 0;
  FindWeekIndex(calendar, static_cast<int16_t>(daily_bar), week);
  return week;
}

// The monthly calendar with four-digit years.
StatusOr<BarDates> MonthDates(const Market& market) {
  auto months = ReadPeriodCalendar(market.data, formats::kMonthly);
  if (!months.ok()) return months.status();
  BarDates dates{};
  for (int m = 1; m <= kBarCount; ++m) {
    dates[static_cast<size_t>(m)] = FourDigitYear((*months)[static_cast<size_t>(m)]);
  }
  return dates;
}

}  // namespace

StatusOr<StockChart> LoadStockChart(const Market& market, int code, int screen_bar,
                                    AveragePair averages) {
  return LoadPeriodChart(market, code, screen_bar, ChartPeriod::kDaily, averages);
}

StatusOr<StockChart> LoadPeriodChart(const Market& market, int code, int screen_bar,
                                     ChartPeriod period, AveragePair averages) {
  if (screen_bar < 1 || screen_bar > kBarCount) {
    return Status::Error(
        StatusKind::kInvalidArgument,
        "screening bar " + std::to_string(screen_bar) + " lies outside the calendar (1 to 300)");
  }
  const TradingCalendar& calendar = market.calendar;
  StockChart chart;
  chart.code = code;
  chart.period = period;
  chart.screen_date = calendar.yyyymmdd[static_cast<size_t>(screen_bar)];
  chart.averages = averages;
  chart.screen_week_bar = WeekOfDay(calendar, screen_bar);

  BarDates dates = calendar.yyyymmdd;
  std::function<int(int)> week_of;
  switch (period) {
    case ChartPeriod::kDaily:
      chart.screen_bar = screen_bar;
      week_of = [&calendar](int bar) { return WeekOfDay(calendar, bar); };
      break;
    case ChartPeriod::kWeekly:
      chart.screen_bar = chart.screen_week_bar;
      dates = calendar.weekly;
      week_of = [](int bar) { return bar; };
      break;
    case ChartPeriod::kMonthly: {
      auto months = MonthDates(market);
      if (!months.ok()) return months.status();
      dates = *months;
      const int32_t month = chart.screen_date / 100;
      for (int m = 1; m <= kBarCount && chart.screen_bar == 0; ++m) {
        if (dates[static_cast<size_t>(m)] / 100 == month) chart.screen_bar = m;
      }
      if (chart.screen_bar == 0) {
        return Status::Error("the monthly calendar " + std::string(formats::kMonthlyCalendar) +
                             " holds no bar in the month of " + std::to_string(chart.screen_date));
      }
      // Each month shows the last week dated in it, up to the screening week.
      std::map<int32_t, int> last_week;
      for (int w = 1; w <= chart.screen_week_bar; ++w) {
        last_week[calendar.weekly[static_cast<size_t>(w)] / 100] = w;
      }
      week_of = [dates, last_week](int bar) {
        const auto found = last_week.find(dates[static_cast<size_t>(bar)] / 100);
        return found == last_week.end() ? 0 : found->second;
      };
      break;
    }
  }
  if (chart.screen_bar < 1) return chart;  // the screening week lies outside the weekly calendar

  const std::unique_ptr<PriceSeries> series = Load(market, FilePeriod(period), code, chart);
  AddBars(*series, chart.screen_bar, dates, chart);
  AddWeeks(market, week_of, chart);
  return chart;
}

}  // namespace korvane
