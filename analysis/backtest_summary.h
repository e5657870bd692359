#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/backtest.h"

namespace korvane {

// What a backtest comes to, as the command line prints it and the results window shows it.

struct HoldSummary {
  int hold = 0;           // holding period in daily bars
  ReturnStats hits;       // over every hit with a return
  ReturnStats baseline;   // over every stock of the universe on every date, with a return
  ReturnStats reference;  // over the dates, the reference index's return
};

struct MonthSummary {
  int32_t month = 0;  // YYYYMM
  int dates = 0;
  int hits = 0;
  // Per holding period: the mean return of the month's hits, and the mean over the month's dates
  // of each date's baseline mean; nothing where the month has no return.
  std::vector<std::optional<double>> hit_mean, baseline_mean;
};

struct BacktestSummary {
  int dates = 0;
  int32_t first_date = 0, last_date = 0;
  int hits = 0;
  double hits_per_date_mean = 0;
  int hits_per_date_min = 0, hits_per_date_max = 0;
  std::vector<HoldSummary> holds;
  std::vector<MonthSummary> months;  // in date order
};

BacktestSummary SummarizeBacktest(const BacktestResult& result);

// `result` narrowed to the hits of the stock `code`: its hits only, and each date's hit count and
// mean returns over them (summed in double in hit order and divided, as the backtest forms them);
// the dates, the baseline and the reference index as they were. Summarized, it tells how the
// screen's picks of that one stock did against the same baseline.
BacktestResult HitsOfStock(const BacktestResult& result, int code);

// The growth of one unit invested on the first date and moved each date, for one bar, into an
// equal-weighted portfolio of that date's hits (held in cash on a date without hits), beside the
// same for the baseline. One point per date with a one-bar return, the value after that bar; needs
// a holding period of 1 among the result's periods, else it is empty.
struct EquityPoint {
  int32_t date = 0;  // the screening date the bar starts from
  double portfolio = 1;
  double baseline = 1;
};
std::vector<EquityPoint> CumulativeReturns(const BacktestResult& result);

}  // namespace korvane
