/*
 * Supplies the product engine, whose trading-index step computes only the screening week's bar.
 */
#include "screening/screening_engine.h"

#include "screening/criteria.h"
#include "screening/result_columns.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

void TradingIndexAtWeek(const PriceSeries& weekly, int week_bar, Series& trading_index) {
  // The range {week_bar, week_bar} limits the computation to that single bar.
  ComputeTradingIndex(weekly, trading_index, {week_bar, week_bar});
}

}  // namespace

// A static constexpr instance, so the returned reference stays valid for every run.
const ScreeningEngine& ProductEngine() {
  static constexpr ScreeningEngine kEngine = {TradingIndexAtWeek, EvaluateCriteria,
                                              ComputeResultSeries};
  return kEngine;
}

}  // namespace korvane
