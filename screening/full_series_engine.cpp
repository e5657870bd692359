#include "screening/full_series_engine.h"

#include "indicators/moving_average.h"
#include "indicators/oscillators.h"
#include "screening/criteria.h"
#include "screening/fixed_periods.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

void WholeTradingIndex(const PriceSeries& weekly, int, Series& trading_index) {
  ComputeTradingIndex(weekly, trading_index);
}

void WholeResultSeries(const PriceSeries& s, int b, float volume_period, ResultSeries& series) {
  ComputeRsi(s, kTovinRsiFirstBar, kTovinRsiPeriod, series.rsi, s.AdjClose);
  ComputeRci(s, kTovinRciFirstBar, series.rci, kTovinRciPeriod, s.AdjClose);
  ComputeTovinLine(series.rsi, series.rci, b, series.tovin);
  ComputeMovingAverage(kShortAveragePeriod, series.short_average, s.AdjClose);
  ComputeMovingAverage(kLongAveragePeriod, series.long_average, s.AdjClose);
  ComputeMaDeviation(s, kLongAveragePeriod, s.AdjClose, series.long_average, series.deviation);
  ComputeVolumeRatio(s, volume_period, series.volume_ratio);
}

}  // namespace

const ScreeningEngine& FullSeriesEngine() {
  static constexpr ScreeningEngine kEngine = {WholeTradingIndex, EvaluateCriteria,
                                              WholeResultSeries};
  return kEngine;
}

}  // namespace korvane
