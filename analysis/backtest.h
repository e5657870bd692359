#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "data/market.h"
#include "screening/criteria_params.h"
#include "screening/screening_settings.h"

namespace korvane {

// Screening on past dates and what the hits did next. Each daily bar from..to is screened exactly
// as a run on that bar screens it (the same universe, criteria and engine, and every value a run
// carries over from one stock to the next), and every hit, every stock of the universe (the
// baseline) and the reference index 1001 are followed for the holding periods.

struct BacktestOptions {
  int from_bar = 0;                     // first daily bar screened, 1..300
  int to_bar = 0;                       // last daily bar screened
  std::vector<int> holds = {1, 5, 20};  // holding periods in daily bars
  int threads =
      0;  // worker threads over stocks; 0: the machine's cores. Results do not depend on it.
  // Whether the result keeps every hit as a BacktestHit. Without, each hit is formed again from
  // the stocks' prices when it is visited (ForEachHit), so memory stays the same whatever the
  // number of hits and holding periods.
  bool keep_hits = true;
};

// The forward return of a holding period: the split-adjusted close `hold` bars later over the
// split-adjusted close on the screening bar, minus 1; nothing where that bar lies beyond the
// stock's last bar or either close is 0.
using ForwardReturn = std::optional<double>;

struct BacktestHit {
  int bar = 0;
  int32_t date = 0;  // YYYYMMDD
  int code = 0;
  std::string name;  // UTF-8, blanks trimmed
  float close = 0;   // the raw close on the screening bar, as the results file writes it
  std::vector<ForwardReturn> returns;  // one per holding period
};

struct BacktestDate {
  int bar = 0;
  int32_t date = 0;
  int hits = 0;
  // Per holding period: the mean return of the date's hits and of the baseline (stocks with a
  // return), and the return of the reference index.
  std::vector<ForwardReturn> hit_mean, baseline_mean, reference;
};

// What a backtest keeps to form its hits and the baseline's returns again, one at a time: each
// screened stock's split-adjusted closes and the list of hits as (date, stock, close). Built by
// RunBacktest.
struct BacktestStore;

struct BacktestResult {
  std::vector<int> holds;
  std::vector<BacktestDate> dates;  // in bar order
  // By date, then in universe order, as `screen` writes them; kept where BacktestOptions::keep_hits
  // says so or where the result was narrowed. Visit them with ForEachHit, which also forms hits
  // that are not kept.
  std::vector<BacktestHit> hits;
  bool hits_kept = true;
  // Every return of the baseline (every stock of the universe on every date) per holding period,
  // rounded to single precision, for its statistics; in a result RunBacktest did not make (tests).
  // A backtest's own result forms them from `store` (ForEachBaselineReturn).
  std::vector<std::vector<float>> baseline_returns;
  std::shared_ptr<const BacktestStore> store;
  int universe_records = 0;
  bool universe_failed = false;
};

// The number of hits of `result`, kept or not.
size_t HitCount(const BacktestResult& result);

// Calls `visit` with every hit of `result` in order, each formed when it is not kept.
void ForEachHit(const BacktestResult& result, const std::function<void(const BacktestHit&)>& visit);

// Calls `visit` with the return of holding period `h` (an index into `result.holds`) of every hit
// that has one, in hit order.
void ForEachHitReturn(const BacktestResult& result, size_t h,
                      const std::function<void(double)>& visit);

// Calls `visit` with every return of the baseline for holding period index `h`, date by date in
// universe order, rounded to single precision as the statistics take them.
void ForEachBaselineReturn(const BacktestResult& result, size_t h,
                           const std::function<void(float)>& visit);

struct BacktestCallbacks {
  // Progress over the stocks: `done` of `total`; called from the calling thread only.
  std::function<void(int done, int total)> progress;
  // Set to true to stop: the backtest returns an error and nothing else.
  const std::atomic<bool>* stop = nullptr;
  std::function<void(const UniverseFailure&)> universe_failure;
  std::function<void(const std::string& message)> warning;
};

// The bars a default backtest screens: from the first bar with enough history for the ticked
// criteria (52 daily bars and the screening week's 52 weekly bars, and the longest ticked period)
// through the last bar of the reference series.
BacktestOptions DefaultBacktestBars(const Market& market, const CriteriaParams& params,
                                    const CriteriaSwitches& switches);

// Runs the backtest. Fails before anything when a parameter text is unusable or a bar lies outside
// 1..300; when stopped through `callbacks.stop`.
StatusOr<BacktestResult> RunBacktest(const Market& market, const ScreeningSettings& settings,
                                     const BacktestOptions& options,
                                     const BacktestCallbacks& callbacks = {});

// Statistics of a set of returns: how many, mean, median, share of positive returns.
struct ReturnStats {
  int count = 0;
  double mean = 0, median = 0, positive_share = 0;
};
ReturnStats StatsOf(std::vector<double> returns);
// The same, reordering `returns` in place, so that a caller can reuse the vector's memory.
ReturnStats StatsInPlace(std::vector<double>& returns);

}  // namespace korvane
