#pragma once

// The steps of an explanation as the run records them (screening/screening_run.cpp); not for other
// callers.

#include <vector>

#include "data/price_series.h"
#include "screening/criteria.h"
#include "screening/explain.h"

namespace korvane {

// A history check: the first bar with a close, the screening bar and the bars between them.
ExplainedStep HistoryStep(StageCheck check, int first_bar, int bar, StepResult result);
// A close check: the raw close at the screening bar.
ExplainedStep CloseStep(StageCheck check, float close, StepResult result);
// The trading index at the screening week: its value as the run reads it, and when this stock's
// weekly series writes that bar, the nine components there and their scores.
ExplainedStep TradingIndexStep(const PriceSeries& weekly, int week_bar, float value,
                               ValueRange bounds, StepResult result);
// A daily criterion: what it compared and what it is held against.
ExplainedStep CriterionStep(Criterion criterion, const CriterionReading& reading,
                            const CriteriaParams& params, const CriteriaSwitches& switches,
                            StepResult result);

// The daily stage of a stock whose daily series is loaded in `daily`: the two checks and the
// ticked criteria in order, each as `reached` says: the results as tested up to the first that
// fails and "not reached" after it, or "not reached" throughout. True when all would pass.
bool ExplainDailyStage(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                       float year_start_bar, const CriteriaSwitches& switches, bool reached,
                       std::vector<ExplainedStep>& steps);

// Runs the screening, explaining `codes` into `explanations` (one per code, in that order), and
// writes the results file only when `write_results`. RunScreening and ExplainStocks are this.
StatusOr<ScreeningOutcome> RunAndExplain(const ScreeningSetup& setup, const ScreeningInputs& inputs,
                                         const ScreeningCallbacks& callbacks,
                                         const std::vector<int>& codes,
                                         std::vector<StockExplanation>& explanations,
                                         bool write_results);

}  // namespace korvane
