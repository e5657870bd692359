#include "screening/screening_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>

#include "base/cp932.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "data/formats.h"
#include "data/price_series.h"
#include "screening/criteria_params.h"
#include "screening/explain.h"
#include "screening/explain_steps.h"
#include "screening/fixed_periods.h"
#include "screening/result_columns.h"

namespace korvane {
namespace {

// Everything that lives for one run and carries over from stock to stock: the one price series
// every load overwrites (an empty file keeps the LastBar before it), the trading index and the
// series of the result columns.
struct RunState {
  PriceSeries series;
  Series trading_index{};
  ResultSeries result{};
};

// The first `count` characters of UTF-8 text.
std::string FirstCharacters(const std::string& utf8, int count) {
  size_t end = 0;
  for (int n = 0; n < count && end < utf8.size(); ++n) {
    ++end;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
  }
  return utf8.substr(0, end);
}

StepResult Verdict(bool passed) { return passed ? StepResult::kPass : StepResult::kFail; }

std::string StockText(const StockEntry& entry) {
  return Str(static_cast<double>(entry.code)) + " " + FirstCharacters(entry.DecodedName(), 10);
}

// A parameter text the run reads again for every stock: converted only when it has changed. A text
// that does not convert leaves the value as it was.
class ParamText {
 public:
  template <class Convert>
  void Read(const std::string& text, Convert convert, float& value) {
    if (!read_ || text != text_) {
      read_ = true;
      text_ = text;
      converted_ = convert(text_);
    }
    if (converted_) value = *converted_;
  }

 private:
  bool read_ = false;
  std::string text_;
  std::optional<float> converted_;
};

class Run {
 public:
  Run(const ScreeningSetup& setup, const ScreeningInputs& inputs,
      const ScreeningCallbacks& callbacks, const CriteriaParams& params,
      const std::vector<int>& explain_codes, std::vector<StockExplanation>& explanations,
      bool write_results)
      : market_(*setup.market),
        engine_(setup.engine ? *setup.engine : ProductEngine()),
        screen_bar_(setup.screen_bar),
        results_file_(setup.results_file.empty() ? market_.workdir / formats::kResultsFile
                                                 : setup.results_file),
        inputs_(inputs),
        callbacks_(callbacks),
        params_(params),
        explain_codes_(explain_codes),
        explanations_(explanations),
        write_results_(write_results),
        describe_(setup.describe) {
    state_->series.LastBar = market_.reference_last_bar;
    bounds_ = params.trading_index;
    ratio_period_ = params.volume.period;
  }

  ScreeningOutcome Go();

 private:
  void Show(int line, const std::string& text) const {
    if (callbacks_.status) callbacks_.status(line, text);
  }
  void Load(int period, float code);
  // The series-read warning, each message once (a folder that cannot be read gives the same one
  // for every file in it).
  void Warn(const std::string& message, const std::string& named);
  // The stages of one stock; `x` receives the steps when the stock is explained.
  bool WeeklyStage(float code, const ScreeningSettings& now, float& index_value,
                   StockExplanation* x);
  bool DailyStage(float code, const ScreeningSettings& now, StockExplanation* x);
  ResultRow MakeRow(const StockEntry& entry, float index_value, const ScreeningSettings& now);
  // Screens one record; true with `row` filled when the stock passes.
  bool Screen(const StockEntry& entry, const ScreeningSettings& now, ResultRow& row,
              StockExplanation* x);
  // The explanation to fill for `code`: one not yet filled, or null.
  StockExplanation* Explaining(int code);
  void StartExplanation(StockExplanation& x, const StockEntry& entry, int record) const;
  // The steps after a failed weekly stage: what the trading index and the daily stage would have
  // said, computed on copies so that nothing the run carries over changes.
  void ExplainUnreachedStages(float code, const ScreeningSettings& now, bool index_done,
                              StockExplanation& x);
  // The codes the universe did not hold, explained after its last record.
  void ExplainCodesNotFound(const ScreeningSettings& now);

  const Market& market_;
  const ScreeningEngine& engine_;
  const int screen_bar_;
  const std::filesystem::path results_file_;
  const ScreeningInputs& inputs_;
  const ScreeningCallbacks& callbacks_;
  const CriteriaParams params_;
  std::unique_ptr<RunState> state_ = std::make_unique<RunState>();
  int screen_week_bar_ = 0;
  int year_start_bar_ = 0;
  // Values read during the run: a text that is no longer usable keeps the last usable value.
  ValueRange bounds_;
  float ratio_period_ = 0;
  ParamText low_text_, high_text_, ratio_period_text_;
  const std::vector<int>& explain_codes_;
  std::vector<StockExplanation>& explanations_;
  const bool write_results_;
  const std::function<ScreenRecord(const ScreeningSettings&, int32_t, int)> describe_;
  std::unordered_set<std::string> warned_;
};

void Run::Load(int period, float code) {
  SeriesLoadNotes notes;
  const Status status = LoadPriceSeries(market_.data, period, code, state_->series, &notes);
  if (!status.ok()) Warn(status.message(), notes.failed);
  if (!notes.truncated.empty()) Warn(notes.truncated, SeriesFilePath(period, code));
  AdjustForSplits(state_->series);
}

void Run::Warn(const std::string& message, const std::string& named) {
  if (callbacks_.warning && warned_.insert(message).second) {
    callbacks_.warning({message, named});
  }
}

bool Run::WeeklyStage(float code, const ScreeningSettings& now, float& index_value,
                      StockExplanation* x) {
  Load(formats::kWeekly, code);
  const PriceSeries& s = state_->series;
  const int w = screen_week_bar_;
  const bool enough_history = w - s.first_bar() >= kHistoryBars;
  if (x)
    x->steps.push_back(
        HistoryStep(StageCheck::kWeeklyHistory, s.first_bar(), w, Verdict(enough_history)));
  if (!enough_history) {
    if (x) ExplainUnreachedStages(code, now, false, *x);
    return false;
  }
  const bool range_ticked = now.switches.Ticked(Criterion::kTradingIndex);
  if (range_ticked) {
    const bool has_close = s.Close[w] != 0;
    if (x) x->steps.push_back(CloseStep(StageCheck::kWeeklyClose, s.Close[w], Verdict(has_close)));
    if (!has_close) {
      if (x) ExplainUnreachedStages(code, now, false, *x);
      return false;
    }
  }
  // Only bar ScreenWeekBar of the trading index is ever read; a stock that does not write it
  // leaves what the stock before left there.
  engine_.trading_index(s, w, state_->trading_index);
  index_value = state_->trading_index[w];
  if (!range_ticked) {
    if (x) x->steps.push_back(TradingIndexStep(s, w, index_value, bounds_, StepResult::kSkipped));
    return true;
  }
  low_text_.Read(now.parameters[Parameter::kTradingIndexLow], ParamNumber, bounds_.low);
  high_text_.Read(now.parameters[Parameter::kTradingIndexHigh], ParamNumber, bounds_.high);
  const bool in_range = bounds_.Contains(index_value);
  if (x) {
    x->steps.push_back(TradingIndexStep(s, w, index_value, bounds_, Verdict(in_range)));
    if (!in_range) ExplainUnreachedStages(code, now, true, *x);
  }
  return in_range;
}

void Run::ExplainUnreachedStages(float code, const ScreeningSettings& now, bool index_done,
                                 StockExplanation& x) {
  const PriceSeries& weekly = state_->series;
  const int w = screen_week_bar_;
  if (!index_done) {
    const bool range_ticked = now.switches.Ticked(Criterion::kTradingIndex);
    if (range_ticked && x.steps.back().check != StageCheck::kWeeklyClose) {
      x.steps.push_back(
          CloseStep(StageCheck::kWeeklyClose, weekly.Close[w], StepResult::kNotReached));
    }
    Series index = state_->trading_index;
    engine_.trading_index(weekly, w, index);
    x.steps.push_back(TradingIndexStep(weekly, w, index[w], bounds_, StepResult::kNotReached));
  }
  // The daily series as the run would have loaded it next, into a copy of its series.
  auto daily = std::make_unique<PriceSeries>(weekly);
  LoadPriceSeries(market_.data, formats::kDaily, code, *daily);
  AdjustForSplits(*daily);
  ExplainDailyStage(*daily, screen_bar_, params_, static_cast<float>(year_start_bar_), now.switches,
                    /*reached=*/false, x.steps);
}

bool Run::DailyStage(float code, const ScreeningSettings& now, StockExplanation* x) {
  Load(formats::kDaily, code);
  const PriceSeries& s = state_->series;
  const float year_start = static_cast<float>(year_start_bar_);
  if (x) {
    ExplainDailyStage(s, screen_bar_, params_, year_start, now.switches, /*reached=*/true,
                      x->steps);
  }
  if (screen_bar_ - s.first_bar() < kHistoryBars || s.Close[screen_bar_] == 0) return false;
  return engine_.criteria(s, screen_bar_, params_, year_start, now.switches);
}

ResultRow Run::MakeRow(const StockEntry& entry, float index_value, const ScreeningSettings& now) {
  ratio_period_text_.Read(now.parameters[Parameter::kVolumePeriod], ParamPeriod, ratio_period_);
  engine_.result_series(state_->series, screen_bar_, ratio_period_, state_->result);
  return MakeResultRow(entry, state_->series, screen_bar_, index_value, state_->result);
}

ScreeningOutcome Run::Go() {
  const TradingCalendar& calendar = market_.calendar;
  ScreeningOutcome outcome;
  outcome.screen_date = calendar.yyyymmdd[screen_bar_];
  Show(kStatusDate, "  検索日付：" + StatusDateText(outcome.screen_date));

  const int calendar_last_bar = std::clamp(RoundHalfEven(market_.reference_last_bar), 0, kBarCount);
  year_start_bar_ = FindYearStartBar(calendar, calendar_last_bar, screen_bar_);
  int16_t week = 0;
  FindWeekIndex(calendar, static_cast<int16_t>(screen_bar_), week);
  screen_week_bar_ = week;
  outcome.year_start_bar = year_start_bar_;
  outcome.screen_week_bar = screen_week_bar_;

  const ScreeningSettings at_build = inputs_.Current();
  UniverseCallbacks universe_callbacks;
  // Status texts are made only for a caller that shows them.
  const bool showing = static_cast<bool>(callbacks_.status);
  if (showing) {
    universe_callbacks.progress = [this](const std::string& line) { Show(kStatusCount, line); };
  }
  universe_callbacks.failure = [&](const UniverseFailure& failure) {
    outcome.universe_failed = true;
    if (callbacks_.universe_failure) callbacks_.universe_failure(failure);
  };
  const UniverseResult universe =
      BuildUniverse(market_.data, market_.workdir, at_build.universe, universe_callbacks);
  outcome.universe_failed = outcome.universe_failed || universe.failed;
  outcome.universe_file_status = universe.file_status;
  outcome.universe_empty = UniverseBuildListedNothing(universe);
  // The universe this run built, whatever another run has made of the work file meanwhile.
  const std::vector<StockEntry>& entries = universe.entries;
  const int total = static_cast<int>(entries.size());
  outcome.records = total;
  // Room for every record at once: growing the rows step by step would touch fresh memory again at
  // every step.
  outcome.rows.reserve(entries.size());

  for (int i = 1; i <= total; ++i) {
    if (callbacks_.yield && !callbacks_.yield(i, total)) return outcome;
    const StockEntry& entry = entries[i - 1];
    if (showing) {
      Show(kStatusCount,
           "銘柄数:" + Str(static_cast<long long>(i)) + "/" + Str(static_cast<long long>(total)));
      Show(kStatusStock, "銘柄" + StockText(entry));
    }
    if (entry.code < kFirstStockCode) {
      if (StockExplanation* x = Explaining(RoundHalfEven(entry.code))) {
        StartExplanation(*x, entry, i);
        x->not_screened = NotScreened::kCodeBelow1301;
      }
      continue;
    }
    ++outcome.examined;

    // The inputs change only while the window processes events, at the yield above, so one read
    // serves every stage of the record.
    const ScreeningSettings now = inputs_.Current();
    StockExplanation* x = Explaining(RoundHalfEven(entry.code));
    if (x) StartExplanation(*x, entry, i);
    ResultRow row;
    if (!Screen(entry, now, row, x)) continue;
    outcome.rows.push_back(std::move(row));
    if (showing) {
      Show(kStatusPassed, "合格銘柄数:" + Str(static_cast<long long>(outcome.rows.size())) +
                              " 銘柄" + StockText(entry));
    }
  }
  if (!explain_codes_.empty()) ExplainCodesNotFound(inputs_.Current());

  outcome.completed = true;
  if (!write_results_ || outcome.universe_empty) return outcome;
  outcome.results_file = results_file_;
  const std::string bytes = EncodeResultsFile(outcome.screen_date, outcome.rows);
  if (!describe_) {
    outcome.write_status = WriteFileAtomically(outcome.results_file, bytes);
    return outcome;
  }
  ScreenRecord screen = describe_(inputs_.Current(), outcome.screen_date, screen_bar_);
  screen.results_size = bytes.size();
  screen.results_digest = ResultsDigest(bytes);
  outcome.write_status = WriteResultsWithScreen(outcome.results_file, bytes, screen);
  outcome.screen = std::move(screen);
  return outcome;
}

bool Run::Screen(const StockEntry& entry, const ScreeningSettings& now, ResultRow& row,
                 StockExplanation* x) {
  float index_value = 0;
  const bool pass = WeeklyStage(entry.code, now, index_value, x) && DailyStage(entry.code, now, x);
  if (pass) row = MakeRow(entry, index_value, now);
  if (x) {
    x->passed = pass;
    if (pass) x->row = row;
  }
  return pass;
}

StockExplanation* Run::Explaining(int code) {
  for (size_t k = 0; k < explain_codes_.size(); ++k) {
    if (explain_codes_[k] == code && explanations_[k].code == 0) return &explanations_[k];
  }
  return nullptr;
}

void Run::StartExplanation(StockExplanation& x, const StockEntry& entry, int record) const {
  x.code = RoundHalfEven(entry.code);
  x.listed = record > 0;
  x.name = DecodeCp932(TrimmedName(std::string_view(entry.name.data(), entry.name.size())));
  x.record = record;
  x.date = market_.calendar.yyyymmdd[screen_bar_];
  x.screen_bar = screen_bar_;
  x.screen_week_bar = screen_week_bar_;
  x.year_start_bar = year_start_bar_;
}

void Run::ExplainCodesNotFound(const ScreeningSettings& now) {
  IndexFiles index(market_.data);
  for (size_t k = 0; k < explain_codes_.size(); ++k) {
    StockExplanation& x = explanations_[k];
    if (x.code != 0) continue;
    const int code = explain_codes_[k];
    // The name from the INDEX files when they list the code; a blank name otherwise.
    StatusOr<StockEntry> found = LookupStockEntry(index, static_cast<float>(code));
    StockEntry entry = found.ok() && found->code != 0 ? *found : StockEntry{};
    entry.code = static_cast<float>(code);
    StartExplanation(x, entry, 0);
    x.listed = found.ok() && found->code != 0;
    x.not_screened = NotScreened::kNotInUniverse;
    if (entry.code < kFirstStockCode) continue;
    ResultRow row;
    Screen(entry, now, row, &x);
  }
}

}  // namespace

bool UniverseBuildListedNothing(const UniverseResult& universe) {
  return universe.stopped && universe.entries.empty();
}

int FindYearStartBar(const TradingCalendar& calendar, int last_bar, int screen_bar) {
  // In 64 bits, so that no date a calendar may be given can overflow.
  const int64_t year_before = int64_t{calendar.yyyymmdd[screen_bar]} - 10000;
  for (int j = 1; j <= std::min(last_bar, kBarCount); ++j) {
    if (calendar.yyyymmdd[j] > year_before) return j;
  }
  return 0;
}

std::string StatusDateText(int32_t yyyymmdd) {
  const long long value = yyyymmdd;
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < 8) digits.insert(0, 8 - digits.size(), '0');
  digits.insert(digits.size() - 2, "/");
  digits.insert(digits.size() - 5, "/");
  return (value < 0 ? "-" : "") + digits;
}

StatusOr<ScreeningOutcome> RunAndExplain(const ScreeningSetup& setup, const ScreeningInputs& inputs,
                                         const ScreeningCallbacks& callbacks,
                                         const std::vector<int>& codes,
                                         std::vector<StockExplanation>& explanations,
                                         bool write_results) {
  if (setup.market == nullptr) return Status::Error("the screening run needs a market");
  if (setup.screen_bar < 0 || setup.screen_bar > kBarCount) {
    return Status::Error("screening bar " + std::to_string(setup.screen_bar) +
                         " lies outside the calendar (1 to 300)");
  }
  auto params = ConvertCriteriaParams(inputs.Current());
  if (!params.ok()) return params.status();
  explanations.assign(codes.size(), StockExplanation{});
  Run run(setup, inputs, callbacks, *params, codes, explanations, write_results);
  return run.Go();
}

StatusOr<ScreeningOutcome> RunScreening(const ScreeningSetup& setup, const ScreeningInputs& inputs,
                                        const ScreeningCallbacks& callbacks) {
  std::vector<StockExplanation> none;
  return RunAndExplain(setup, inputs, callbacks, {}, none, /*write_results=*/true);
}

}  // namespace korvane
