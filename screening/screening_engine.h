#pragma once

#include "base/series.h"
#include "data/price_series.h"
#include "screening/criteria_params.h"
#include "screening/screening_settings.h"

namespace korvane {

// The series behind the indicator columns of the results. A run keeps one set from stock to stock,
// so a bar that a stock's computation does not write keeps the value the stock before left there.
struct ResultSeries {
  Series rsi{}, rci{}, tovin{};
  Series short_average{}, long_average{};  // 5- and 25-bar averages of the adjusted close
  Series deviation{};                      // from the 25-bar average
  Series volume_ratio{};
};

// The computations a screening run makes for each stock. Every engine leaves the same values at
// every bar the run reads, the values carried over from the stock before included; engines differ
// only in what else they compute.
struct ScreeningEngine {
  // The trading index of the loaded weekly series at `week_bar` (31 to its LastBar) into
  // trading_index; other bars may be written too, and a bar not written keeps its value.
  void (*trading_index)(const PriceSeries& weekly, int week_bar, Series& trading_index);
  // Whether the loaded daily series passes its ticked daily criteria at `bar`.
  bool (*criteria)(const PriceSeries& daily, int bar, const CriteriaParams& params,
                   float year_start_bar, const CriteriaSwitches& switches);
  // The result series of a passing stock, as far as the columns read them: bars bar - 2 to bar of
  // the averages and bar `bar` of the others. `volume_period` is the volume ratio's period.
  void (*result_series)(const PriceSeries& daily, int bar, float volume_period,
                        ResultSeries& series);
};

// The engine of the product: each computation makes only the bars the run reads.
const ScreeningEngine& ProductEngine();

}  // namespace korvane
