#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/status.h"
#include "data/market.h"
#include "screening/criteria_params.h"

namespace korvane {

// What a chart of one stock draws, up to the screening date: the split-adjusted bars of one period
// (daily, weekly or monthly), two moving averages of the adjusted close, the Bollinger bands of the
// band criteria (the 25-bar average of the typical price, 1, 2 and 3 deviations over 25 bars above
// and below it) and the trading index of the weekly bars. Values come from the same routines a run
// calls, over the whole series; a value a routine does not write (before its warm-up, past
// LastBar) is NaN.
enum class ChartPeriod { kDaily, kWeekly, kMonthly };

struct ChartBar {
  int bar = 0;                                   // bar of the chart's period, 1..300
  int32_t date = 0;                              // YYYYMMDD
  float open = 0, high = 0, low = 0, close = 0;  // split-adjusted
  double volume = 0;                             // as the file holds it
  float short_average = 0, long_average = 0;
  float middle = 0;              // middle line of the bands
  std::array<float, 3> upper{};  // +1, +2, +3 sigma
  std::array<float, 3> lower{};  // -1, -2, -3 sigma
};

// A weekly bar of the trading index, placed at the last bar shown that falls in its week (a daily
// chart), at its own bar (a weekly chart) or at the bar of the month its date lies in (a monthly
// chart, which shows the last week of each month).
struct ChartWeek {
  int week_bar = 0;
  int32_t date = 0;  // YYYYMMDD of the weekly bar
  int last_day = 0;  // index into StockChart::bars
  float trading_index = 0;
};

struct StockChart {
  int code = 0;
  ChartPeriod period = ChartPeriod::kDaily;
  int screen_bar = 0;       // the bar of `period` that holds the screening date
  int32_t screen_date = 0;  // the daily screening date
  int screen_week_bar = 0;
  AveragePair averages;  // the periods of short_average and long_average, in bars of `period`
  // The bars from the stock's first bar with a close to screen_bar, oldest first; empty when the
  // stock has no bar with a close by then.
  std::vector<ChartBar> bars;
  std::vector<ChartWeek> weeks;  // the weeks of `bars`, oldest first
  // Series files that exist but could not be read ("d/7/d7203"); they were drawn as empty.
  std::vector<std::string> unreadable_files;
};

// Loads and computes the chart of `code` in `market` up to daily bar `screen_bar` with the
// moving averages of `averages` (a period outside 1..300 gives an average of NaN throughout).
// Reads the stock's daily and weekly series files and nothing else; writes nothing. Fails only
// when screen_bar lies outside 1..300.
StatusOr<StockChart> LoadStockChart(const Market& market, int code, int screen_bar,
                                    AveragePair averages);

// The same chart in bars of `period`, from the stock's series file of that period, up to the bar
// that holds daily bar `screen_bar`: for weeks the run's screening week (FindWeekIndex), for
// months the monthly bar dated in the screening date's month. That bar holds its whole week or
// month as the files do. The averages are over `averages` bars of the period. Reads the series
// files of the period and the weekly one, and for months the monthly calendar; writes nothing.
// Fails when screen_bar lies outside 1..300, and for months when the monthly calendar cannot be
// read (naming it) or holds no bar in the screening date's month or later.
StatusOr<StockChart> LoadPeriodChart(const Market& market, int code, int screen_bar,
                                     ChartPeriod period, AveragePair averages);

}  // namespace korvane
