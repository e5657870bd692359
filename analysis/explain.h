#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "screening/result_table.h"
#include "screening/run_stages.h"
#include "screening/screening_run.h"
#include "screening/screening_settings.h"

namespace korvane {

// Why a stock is or is not in the results: the path a run takes with it, step by step, as the run
// itself reports it (explain watches a run: in the run's order, with every value the run carries
// over from the stock before), and after the step where the run stops, what the remaining steps
// would have said. The checks of the stages are StageCheck (screening/run_stages.h).

enum class StepResult {
  kPass,
  kFail,
  kNotReached,  // the run stopped at an earlier step; the step shows what it would have said
  kSkipped,     // not tested: the criterion is not ticked (the trading index is still computed)
};

// One number a step looked at, named in English and in Japanese.
struct ExplainedValue {
  std::string_view name;     // e.g. "close"
  std::string_view name_ja;  // e.g. "終値"
  double value = 0;
};

struct ExplainedStep {
  std::optional<Criterion> criterion;  // a criterion, or else a stage check
  StageCheck check = StageCheck::kWeeklyHistory;
  StepResult result = StepResult::kNotReached;
  std::vector<ExplainedValue> values;
  // What the values are held against, in English and in Japanese: "0 to 30", "at least 52 bars".
  std::string threshold, threshold_ja;
  // The period of a criterion's first value was not a whole number from 1 to 300: nothing computed.
  bool unusable_period = false;
};

// Why a stock was not screened at all.
enum class NotScreened {
  kNo,             // screened
  kNotInUniverse,  // the universe holds no record of the code (its steps say what it would have)
  kCodeBelow1301,  // market indices and the like are never screened
};

struct StockExplanation {
  int code = 0;
  std::string name;  // UTF-8, blanks trimmed; empty when the stock is not in the universe
  int record = 0;    // 1-based position in the universe; 0 when not in it
  NotScreened not_screened = NotScreened::kNo;
  int32_t date = 0;  // YYYYMMDD of the screening bar
  int screen_bar = 0, screen_week_bar = 0, year_start_bar = 0;
  std::vector<ExplainedStep> steps;  // the weekly stage, the daily stage, the criteria in order
  bool passed = false;
  std::optional<ResultRow> row;  // the results line of a passing stock
  // Whether the stock list (the INDEX files) names the code: always so for a stock in the universe.
  bool listed = false;
  // The data directory holds neither a weekly nor a daily series file for the code: the run read
  // zeros (and what the stock before left), so `steps` is empty rather than made up.
  bool no_series_files = false;
};

// The caption of a step: the criterion's ("売買指数") or the check's, in English or Japanese.
std::string StepCaption(const ExplainedStep& step, bool japanese);
// "pass", "fail", "not reached", "skipped".
std::string_view StepResultText(StepResult result);

// Screens as RunScreening does, without writing the results file, and explains the stocks of
// `codes` (4-digit codes; each explained once, at its first record). A code the universe does not
// hold is explained after the last record, as if the universe ended with it. The explanations come
// in the order of `codes`. A code without any series file gets no steps (no_series_files). Fails
// as RunScreening fails before it starts.
StatusOr<std::vector<StockExplanation>> ExplainStocks(const ScreeningSetup& setup,
                                                      const ScreeningInputs& inputs,
                                                      const std::vector<int>& codes,
                                                      const ScreeningCallbacks& callbacks = {});

}  // namespace korvane
