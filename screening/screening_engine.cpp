#include "screening/screening_engine.h"

#include "screening/criteria.h"
#include "screening/result_columns.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

void TradingIndexAtWeek(const PriceSeries& weekly, int week_bar, Series& trading_index) {
  ComputeTradingIndexAt(weekly, week_bar, trading_index[week_bar]);
}

}  // namespace

const ScreeningEngine& ProductEngine() {
  static constexpr ScreeningEngine kEngine = {TradingIndexAtWeek, EvaluateCriteriaAtBar,
                                              ComputeResultSeries};
  return kEngine;
}

}  // namespace korvane
