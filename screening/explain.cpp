#include "screening/explain.h"

#include <algorithm>
#include <array>

#include "data/formats.h"
#include "data/price_series.h"
#include "screening/criterion_texts.h"
#include "screening/explain_steps.h"
#include "screening/fixed_periods.h"
#include "screening/result_table.h"
#include "tradingindex/components.h"
#include "tradingindex/score_ladder.h"

namespace korvane {
namespace {

// The names of the values a criterion's reading holds, in the order of CriterionReading::values.
struct ValueName {
  std::string_view name, name_ja;
};

std::vector<ValueName> ReadingNames(Criterion criterion) {
  switch (criterion) {
    case Criterion::kPriceCross:
      return {{"close", "終値"},
              {"average", "移動平均"},
              {"close of the bar before", "前日の終値"},
              {"average of the bar before", "前日の移動平均"}};
    case Criterion::kGoldenCross:
    case Criterion::kDeadCross:
      return {{"short average", "短期移動平均"},
              {"long average", "長期移動平均"},
              {"short average of the bar before", "前日の短期移動平均"},
              {"long average of the bar before", "前日の長期移動平均"}};
    case Criterion::kVolumeIncrease:
      return {{"volume ratio", "出来高倍率"}};
    case Criterion::kBandUpperZone:
      return {{"close", "終値"},
              {"+2 sigma", "＋２シグマ"},
              {"+3 sigma", "＋３シグマ"},
              {"rising bars of the middle line", "中心線の上昇日数"}};
    case Criterion::kTovin:
      return {{"Tovin line", "Tovinライン"}, {"RSI", "RSI"}, {"RCI", "RCI"}};
    case Criterion::kYearHigh:
      return {{"close", "終値"}, {"highest high of the year", "１年間の最高値"}};
    case Criterion::kDipCheck:
      return {{"%D", "%D"},
              {"slow %D", "スロー%D"},
              {"%D of the bar before", "前日の%D"},
              {"slow %D of the bar before", "前日のスロー%D"}};
    case Criterion::kBandBearish:
      return {{"open", "始値"},
              {"close", "終値"},
              {"+1 sigma", "＋１シグマ"},
              {"middle line", "中心線"},
              {"close of the bar before", "前日の終値"},
              {"+1 sigma of the bar before", "前日の＋１シグマ"}};
    case Criterion::kTradingIndex:
      break;
  }
  return {};
}

constexpr std::array<ValueName, 9> kComponentNames = {{
    {"Rsi14", "RSI(14)"},
    {"PsychLine12", "サイコロジカルライン(12)"},
    {"VwmaExcursion13", "VWMA乖離(13)"},
    {"TurnoverGap4x13", "売買代金乖離(4/13)"},
    {"VwmaGap4x13", "VWMA乖離(4/13)"},
    {"PercentR30", "%R(30)"},
    {"MaGap26", "移動平均乖離(26)"},
    {"Rci9", "RCI(9)"},
    {"VolumeBalance6", "出来高バランス(6)"},
}};

// The scores of the components, named apart from the components themselves.
constexpr std::array<ValueName, 9> kScoreNames = {{
    {"Rsi14 score", "RSI(14)の点数"},
    {"PsychLine12 score", "サイコロジカルライン(12)の点数"},
    {"VwmaExcursion13 score", "VWMA乖離(13)の点数"},
    {"TurnoverGap4x13 score", "売買代金乖離(4/13)の点数"},
    {"VwmaGap4x13 score", "VWMA乖離(4/13)の点数"},
    {"PercentR30 score", "%R(30)の点数"},
    {"MaGap26 score", "移動平均乖離(26)の点数"},
    {"Rci9 score", "RCI(9)の点数"},
    {"VolumeBalance6 score", "出来高バランス(6)の点数"},
}};

}  // namespace

std::string StepCaption(const ExplainedStep& step, bool japanese) {
  if (step.criterion) return std::string(CriterionCaption(*step.criterion));
  switch (step.check) {
    case StageCheck::kWeeklyHistory:
      return japanese ? "週足の日数" : "weekly history";
    case StageCheck::kWeeklyClose:
      return japanese ? "週足の終値" : "weekly close";
    case StageCheck::kDailyHistory:
      return japanese ? "日足の日数" : "daily history";
    case StageCheck::kDailyClose:
      return japanese ? "日足の終値" : "daily close";
  }
  return "";
}

std::string_view StepResultText(StepResult result) {
  switch (result) {
    case StepResult::kPass:
      return "pass";
    case StepResult::kFail:
      return "fail";
    case StepResult::kNotReached:
      return "not reached";
    case StepResult::kSkipped:
      return "skipped";
  }
  return "";
}

ExplainedStep HistoryStep(StageCheck check, int first_bar, int bar, StepResult result) {
  ExplainedStep step;
  step.check = check;
  step.result = result;
  step.values = {{"first bar with a close", "最初の取引足", static_cast<double>(first_bar)},
                 {"screening bar", "検索日の足", static_cast<double>(bar)},
                 {"bars between", "足数", static_cast<double>(bar - first_bar)}};
  step.threshold = "at least " + std::to_string(kHistoryBars) + " bars";
  step.threshold_ja = std::to_string(kHistoryBars) + "本以上";
  return step;
}

ExplainedStep CloseStep(StageCheck check, float close, StepResult result) {
  ExplainedStep step;
  step.check = check;
  step.result = result;
  step.values = {{"close", "終値", close}};
  step.threshold = "not 0";
  step.threshold_ja = "0でない";
  return step;
}

ExplainedStep TradingIndexStep(const PriceSeries& weekly, int week_bar, float value,
                               ValueRange bounds, StepResult result) {
  ExplainedStep step;
  step.criterion = Criterion::kTradingIndex;
  step.result = result;
  step.values = {{"trading index", "売買指数", value}};
  // The components of this stock, where its weekly series writes the screening week; otherwise
  // the value is the one the stock before left there, as the run reads it.
  const int last = std::min(weekly.last_bar(), kBarCount);
  if (week_bar >= 31 && week_bar <= last) {
    TradingIndexComponents components;
    ComputeTradingIndexComponents(weekly, components, {week_bar, week_bar});
    const Series* series[] = {
        &components.Rsi14,           &components.PsychLine12, &components.VwmaExcursion13,
        &components.TurnoverGap4x13, &components.VwmaGap4x13, &components.PercentR30,
        &components.MaGap26,         &components.Rci9,        &components.VolumeBalance6};
    for (int k = 0; k < 9; ++k) {
      const float component = (*series[k])[week_bar];
      step.values.push_back({kComponentNames[k].name, kComponentNames[k].name_ja, component});
    }
    for (int k = 0; k < 9; ++k) {
      const float component = (*series[k])[week_bar];
      step.values.push_back({kScoreNames[k].name, kScoreNames[k].name_ja,
                             ScoreOnLadder(kTradingIndexLadders[k], component)});
    }
  }
  if (result == StepResult::kSkipped) {
    step.threshold = "not ticked";
    step.threshold_ja = "検索しない";
  } else {
    const ConditionTexts condition =
        ConditionText(Criterion::kTradingIndex, {bounds.low, bounds.high}, CriteriaSwitches{});
    step.threshold = condition.en;
    step.threshold_ja = condition.ja;
  }
  return step;
}

ExplainedStep CriterionStep(Criterion criterion, const CriterionReading& reading,
                            const CriteriaParams& params, const CriteriaSwitches& switches,
                            StepResult result) {
  ExplainedStep step;
  step.criterion = criterion;
  step.result = result;
  step.unusable_period = !reading.usable;
  if (reading.usable) {
    const std::vector<ValueName> names = ReadingNames(criterion);
    for (size_t k = 0; k < names.size(); ++k) {
      step.values.push_back({names[k].name, names[k].name_ja, reading.values[k]});
    }
  }
  const ConditionTexts condition =
      ConditionText(criterion, CriterionNumbers(criterion, params), switches);
  step.threshold = condition.en;
  step.threshold_ja = condition.ja;
  return step;
}

bool ExplainDailyStage(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                       float year_start_bar, const CriteriaSwitches& switches, bool reached,
                       std::vector<ExplainedStep>& steps) {
  const auto result = [&reached](bool passed) {
    if (!reached) return StepResult::kNotReached;
    return passed ? StepResult::kPass : StepResult::kFail;
  };
  const bool enough_history = screen_bar - daily.first_bar() >= kHistoryBars;
  steps.push_back(HistoryStep(StageCheck::kDailyHistory, daily.first_bar(), screen_bar,
                              result(enough_history)));
  reached = reached && enough_history;
  const bool has_close = daily.Close[screen_bar] != 0;
  steps.push_back(CloseStep(StageCheck::kDailyClose, daily.Close[screen_bar], result(has_close)));
  reached = reached && has_close;
  bool all_pass = enough_history && has_close;
  ComputedIndicators indicators(daily);
  CriteriaEvaluator evaluator(daily, screen_bar, params, year_start_bar, switches, indicators);
  for (const Criterion criterion : kDailyCriteriaOrder) {
    if (!switches.Ticked(criterion)) continue;
    const CriterionReading reading = evaluator.Read(criterion);
    steps.push_back(CriterionStep(criterion, reading, params, switches, result(reading.passed)));
    reached = reached && reading.passed;
    all_pass = all_pass && reading.passed;
  }
  return all_pass;
}

StatusOr<std::vector<StockExplanation>> ExplainStocks(const ScreeningSetup& setup,
                                                      const ScreeningInputs& inputs,
                                                      const std::vector<int>& codes,
                                                      const ScreeningCallbacks& callbacks) {
  // Each code once; a code asked for twice gets the same explanation twice.
  std::vector<int> unique;
  for (const int code : codes) {
    if (std::find(unique.begin(), unique.end(), code) == unique.end()) unique.push_back(code);
  }
  std::vector<StockExplanation> explained;
  StatusOr<ScreeningOutcome> outcome =
      RunAndExplain(setup, inputs, callbacks, unique, explained, /*write_results=*/false);
  if (!outcome.ok()) return outcome.status();
  if (!outcome->completed) return Status::Error("the explanation was stopped");
  const DataDir& data = setup.market->data;
  for (StockExplanation& x : explained) {
    const float code = static_cast<float>(x.code);
    if (x.not_screened == NotScreened::kCodeBelow1301 || x.passed ||
        data.Find(SeriesFilePath(formats::kWeekly, code)) ||
        data.Find(SeriesFilePath(formats::kDaily, code))) {
      continue;
    }
    x.no_series_files = true;
    x.steps.clear();
  }
  std::vector<StockExplanation> result;
  for (const int code : codes) {
    const auto at = std::find(unique.begin(), unique.end(), code) - unique.begin();
    result.push_back(explained[at]);
  }
  return result;
}

}  // namespace korvane
