#pragma once

#include "data/price_series.h"
#include "screening/criteria_params.h"
#include "screening/screening_settings.h"

namespace korvane {

// Tests the stock loaded and split-adjusted in `daily` against its ticked daily criteria on bar
// `screen_bar`, in kDailyCriteriaOrder, stopping at the first that fails. True when
// none of them fails (so also when none is ticked). Reads bars up to screen_bar and from
// year_start_bar on; keeps nothing between calls. The run guarantees screen_bar >= FirstBar + 52;
// a screen_bar outside 5..300, and a ticked criterion whose periods are not usable, fail.
bool EvaluateCriteria(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                      float year_start_bar, const CriteriaSwitches& switches);

// The same answer as EvaluateCriteria, computing only the bars the criteria read: each indicator
// at screen_bar and the bars before it that a test compares, the moving averages with their
// running sums from bar 1 up to screen_bar.
bool EvaluateCriteriaAtBar(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                           float year_start_bar, const CriteriaSwitches& switches);

}  // namespace korvane
