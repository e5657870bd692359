#include "analysis/explain.h"

#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "base/cp932.h"
#include "data/formats.h"
#include "data/price_series.h"
#include "data/stock_entry.h"
#include "screening/criteria.h"
#include "screening/criterion_texts.h"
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

namespace {

StepResult Verdict(bool passed) { return passed ? StepResult::kPass : StepResult::kFail; }

// A history check: the first bar with a close, the screening bar and the bars between them.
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

// A close check: the raw close at the screening bar.
ExplainedStep CloseStep(StageCheck check, float close, StepResult result) {
  ExplainedStep step;
  step.check = check;
  step.result = result;
  step.values = {{"close", "終値", close}};
  step.threshold = "not 0";
  step.threshold_ja = "0でない";
  return step;
}

// A check of `series` at `bar` with what it looked at.
ExplainedStep CheckStep(StageCheck check, const PriceSeries& series, int bar, StepResult result) {
  switch (check) {
    case StageCheck::kWeeklyHistory:
    case StageCheck::kDailyHistory:
      return HistoryStep(check, series.first_bar(), bar, result);
    case StageCheck::kWeeklyClose:
    case StageCheck::kDailyClose:
      return CloseStep(check, series.Close[bar], result);
  }
  return {};
}

// The trading index at the screening week: its value as the run reads it, and when this stock's
// weekly series writes that bar, the nine components there and their scores.
ExplainedStep TradingIndexStep(const PriceSeries& weekly, int week_bar, float value,
                               ValueRange bounds, StepResult result) {
  ExplainedStep step;
  step.criterion = Criterion::kTradingIndex;
  step.result = result;
  step.values = {{"trading index", "売買指数", value}};
  // The components of this stock, where its weekly series writes the screening week; otherwise
  // the value is the one the stock before left there, as the run reads it.
  if (WritesTradingIndexAt(weekly, week_bar)) {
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

// A daily criterion: what it compared and what it is held against.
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

// The checks of `checks` that the stage tests on `series` at `bar`, in order: as tested up to the
// first that fails and "not reached" after it, or "not reached" throughout when the stage was not
// `reached`.
void ExplainChecks(const std::array<StageCheck, 2>& checks, const PriceSeries& series, int bar,
                   bool index_ticked, bool reached, std::vector<ExplainedStep>& steps) {
  for (const StageCheck check : checks) {
    if (!IsTested(check, index_ticked)) continue;
    const bool passed = Passes(check, series, bar);
    steps.push_back(
        CheckStep(check, series, bar, reached ? Verdict(passed) : StepResult::kNotReached));
    reached = reached && passed;
  }
}

// The daily stage of a stock whose daily series is loaded in `daily`: the two checks and the
// ticked criteria in order, each as `reached` says: the results as tested up to the first that
// fails and "not reached" after it, or "not reached" throughout.
void ExplainDailyStage(const PriceSeries& daily, const ScreeningDates& dates,
                       const CriteriaParams& params, const CriteriaSwitches& switches, bool reached,
                       std::vector<ExplainedStep>& steps) {
  ExplainChecks(kDailyChecks, daily, dates.bar, /*index_ticked=*/false, reached, steps);
  reached = reached && PassesDailyChecks(daily, dates.bar);
  ComputedIndicators indicators(daily);
  CriteriaEvaluator evaluator(daily, dates.bar, params, static_cast<float>(dates.year_start),
                              switches, indicators);
  for (const Criterion criterion : kDailyCriteriaOrder) {
    if (!switches.Ticked(criterion)) continue;
    const CriterionReading reading = evaluator.Read(criterion);
    steps.push_back(CriterionStep(criterion, reading, params, switches,
                                  reached ? Verdict(reading.passed) : StepResult::kNotReached));
    reached = reached && reading.passed;
  }
}

// Watches a run and explains the stocks of `codes` as the run takes them, each at its first
// record; the codes the universe does not hold it asks the run to screen after the last record.
class Explainer : public RunObserver {
 public:
  Explainer(const ScreeningSetup& setup, const std::vector<int>& codes)
      : setup_(setup), codes_(codes), explanations_(codes.size()), taken_(codes.size(), false) {}

  void RunStarted(const ScreeningDates& dates, const CriteriaParams& params) override {
    dates_ = dates;
    params_ = params;
  }
  void StockTaken(const StockEntry& entry, int record) override;
  void WeeklyStage(const WeeklyStageSeen& seen, const ScreeningSettings& now) override;
  void DailyStage(const PriceSeries& daily, const ScreeningSettings& now) override {
    if (x_) ExplainDailyStage(daily, dates_, params_, now.switches, /*reached=*/true, x_->steps);
  }
  void StockScreened(const ResultRow* row) override {
    if (!x_) return;
    x_->passed = row != nullptr;
    if (row) x_->row = *row;
  }
  std::vector<StockEntry> StocksAfterTheLast() override;

  // The explanations, one per code in the order of the codes.
  const std::vector<StockExplanation>& explanations() const { return explanations_; }

 private:
  // The steps after a failed weekly stage: what the trading index and the daily stage would have
  // said, computed on copies so that nothing the run hands on changes.
  void ExplainUnreachedStages(const WeeklyStageSeen& seen, const ScreeningSettings& now);

  const ScreeningSetup& setup_;
  const std::vector<int>& codes_;
  std::vector<StockExplanation> explanations_;
  std::vector<bool> taken_;
  std::set<int> unlisted_;  // codes after the last record that the INDEX files do not list
  ScreeningDates dates_;
  CriteriaParams params_;
  // The explanation of the stock the run has taken, null when it is not one of the codes.
  StockExplanation* x_ = nullptr;
  float code_ = 0;
  Series index_work_{};
};

void Explainer::StockTaken(const StockEntry& entry, int record) {
  x_ = nullptr;
  const int code = RoundHalfEven(entry.code);
  for (size_t k = 0; k < codes_.size() && !x_; ++k) {
    if (codes_[k] != code || taken_[k]) continue;
    taken_[k] = true;
    x_ = &explanations_[k];
  }
  if (!x_) return;
  code_ = entry.code;
  x_->code = code;
  x_->name = DecodeCp932(TrimmedName(std::string_view(entry.name.data(), entry.name.size())));
  x_->record = record;
  x_->listed = unlisted_.count(code) == 0;
  x_->date = dates_.date;
  x_->screen_bar = dates_.bar;
  x_->screen_week_bar = dates_.week;
  x_->year_start_bar = dates_.year_start;
  if (record == 0) {
    x_->not_screened = NotScreened::kNotInUniverse;
  } else if (!IsScreenedCode(entry.code)) {
    x_->not_screened = NotScreened::kCodeBelow1301;
  }
}

void Explainer::WeeklyStage(const WeeklyStageSeen& seen, const ScreeningSettings& now) {
  if (!x_) return;
  const bool index_ticked = now.switches.Ticked(Criterion::kTradingIndex);
  ExplainChecks(kWeeklyChecks, seen.weekly, dates_.week, index_ticked, /*reached=*/true, x_->steps);
  if (seen.failed_check) {
    ExplainUnreachedStages(seen, now);
    return;
  }
  const StepResult index_result = index_ticked ? Verdict(seen.passed) : StepResult::kSkipped;
  x_->steps.push_back(
      TradingIndexStep(seen.weekly, dates_.week, seen.trading_index, seen.bounds, index_result));
  if (!seen.passed) ExplainUnreachedStages(seen, now);
}

void Explainer::ExplainUnreachedStages(const WeeklyStageSeen& seen, const ScreeningSettings& now) {
  const ScreeningEngine& engine = setup_.engine ? *setup_.engine : ProductEngine();
  if (seen.failed_check) {
    // The index the run would have read: this stock's own, or the one handed on.
    RunCarry carry = seen.handed;
    const float index =
        carry.ReadTradingIndex(OwnTradingIndex(engine, seen.weekly, dates_.week, index_work_));
    x_->steps.push_back(
        TradingIndexStep(seen.weekly, dates_.week, index, seen.bounds, StepResult::kNotReached));
  }
  // The daily series as the run would have loaded it next, over the weekly one.
  float last_bar = seen.weekly.LastBar;
  auto daily = std::make_unique<PriceSeries>();
  LoadForRun(setup_.market->data, formats::kDaily, code_, last_bar, *daily);
  ExplainDailyStage(*daily, dates_, params_, now.switches, /*reached=*/false, x_->steps);
}

std::vector<StockEntry> Explainer::StocksAfterTheLast() {
  IndexFiles index(setup_.market->data);
  std::vector<StockEntry> after;
  for (size_t k = 0; k < codes_.size(); ++k) {
    if (taken_[k]) continue;
    // The name from the INDEX files when they list the code; a blank name otherwise.
    StatusOr<StockEntry> found = LookupStockEntry(index, static_cast<float>(codes_[k]));
    const bool listed = found.ok() && found->code != 0;
    if (!listed) unlisted_.insert(codes_[k]);
    StockEntry entry = listed ? *found : StockEntry{};
    entry.code = static_cast<float>(codes_[k]);
    if (IsScreenedCode(entry.code)) {
      after.push_back(entry);
    } else {
      StockTaken(entry, 0);  // never screened: its explanation says so and no more
    }
  }
  return after;
}

}  // namespace

StatusOr<std::vector<StockExplanation>> ExplainStocks(const ScreeningSetup& setup,
                                                      const ScreeningInputs& inputs,
                                                      const std::vector<int>& codes,
                                                      const ScreeningCallbacks& callbacks) {
  // Each code once; a code asked for twice gets the same explanation twice.
  std::vector<int> unique;
  for (const int code : codes) {
    if (std::find(unique.begin(), unique.end(), code) == unique.end()) unique.push_back(code);
  }
  Explainer explainer(setup, unique);
  ScreeningSetup watched = setup;
  watched.observer = &explainer;
  watched.write_results = false;
  StatusOr<ScreeningOutcome> outcome = RunScreening(watched, inputs, callbacks);
  if (!outcome.ok()) return outcome.status();
  if (!outcome->completed)
    return Status::Error(StatusKind::kInterrupted, "the explanation was stopped");
  std::vector<StockExplanation> explained = explainer.explanations();
  // A code without any series file was screened on zeros (and what the stock before handed on):
  // its steps would explain nothing of its own, so it gets none.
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
