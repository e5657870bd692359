#pragma once

#include "base/series.h"
#include "data/price_series.h"
#include "screening/criteria_params.h"
#include "screening/screening_engine.h"
#include "screening/screening_settings.h"

// The screening's computations per stock as they read: every indicator over the whole series with
// the plain routines, the work series of the criteria zero-filled at every evaluation. Call them
// qualified, as the product's routines of the same names.

namespace korvane::reference {

// The daily criteria of the stock loaded in `daily` at `screen_bar`, as screening/criteria.h
// defines them.
bool EvaluateCriteria(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                      float year_start_bar, const CriteriaSwitches& switches);

// The result series over the whole series: the RSI, RCI, averages, deviation and volume ratio
// everywhere they are written, the Tovin line of bars 1 to `bar`.
void ComputeResultSeries(const PriceSeries& daily, int bar, float volume_period,
                         ResultSeries& series);

// A run's engine made of the routines above and the whole-series trading index.
const ScreeningEngine& Engine();

}  // namespace korvane::reference
