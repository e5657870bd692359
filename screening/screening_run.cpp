#include "screening/screening_run.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_set>

#include "base/file_io.h"
#include "base/number_text.h"
#include "data/formats.h"
#include "data/price_series.h"
#include "data/series_read_ahead.h"
#include "screening/criteria_params.h"
#include "screening/result_columns.h"

namespace korvane {
namespace {

// The series a run keeps from stock to stock: the one price series every load overwrites, the work
// series of the trading index (only its bar at the screening week is read, and only where the
// stock writes it) and the series of the result columns, whose bars a stock does not write keep
// what the stock before left.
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
      const ScreeningCallbacks& callbacks, const CriteriaParams& params)
      : market_(*setup.market),
        engine_(setup.engine ? *setup.engine : ProductEngine()),
        observer_(setup.observer ? *setup.observer : nobody_),
        dates_(DatesOfBar(market_, setup.screen_bar)),
        results_file_(setup.results_file.empty() ? market_.workdir / formats::kResultsFile
                                                 : setup.results_file),
        write_results_(setup.write_results),
        describe_(setup.describe),
        inputs_(inputs),
        callbacks_(callbacks),
        showing_(static_cast<bool>(callbacks.status)),
        params_(params),
        carry_(CarryAtRunStart(market_)),
        bounds_(params.trading_index),
        ratio_period_(params.volume.period) {}

  ScreeningOutcome Go();

 private:
  void Show(int line, const std::string& text) const {
    if (callbacks_.status) callbacks_.status(line, text);
  }
  // Builds the universe the inputs choose and its work file; the outcome learns how that went.
  UniverseResult BuildTheUniverse(ScreeningOutcome& outcome);
  // Screens the records in order, keeping a row for each that passes; false when the run was
  // abandoned at a yield.
  bool ScreenRecords(const std::vector<StockEntry>& entries, ScreeningOutcome& outcome);
  // The stocks the observer asks for after the last record.
  void ScreenStocksAfterTheLast();
  // Screens one stock; true with `row` filled when it passes.
  bool Screen(const StockEntry& entry, const ScreeningSettings& now, ResultRow& row);
  bool WeeklyStage(float code, const ScreeningSettings& now, float& index_value);
  bool DailyStage(float code, const ScreeningSettings& now);
  ResultRow MakeRow(const StockEntry& entry, float index_value, const ScreeningSettings& now);
  void Load(int period, float code);
  // The series-read warning, each message once (a folder that cannot be read gives the same one
  // for every file in it).
  void Warn(const std::string& message, const std::string& named);

  const Market& market_;
  const ScreeningEngine& engine_;
  RunObserver nobody_;  // watches when the setup names no observer: does nothing
  RunObserver& observer_;
  const ScreeningDates dates_;
  const std::filesystem::path results_file_;
  const bool write_results_;
  const std::function<ScreenRecord(const ScreeningSettings&, int32_t, int)> describe_;
  const ScreeningInputs& inputs_;
  const ScreeningCallbacks& callbacks_;
  // Status texts are made only for a caller that shows them.
  const bool showing_;
  const CriteriaParams params_;
  std::unique_ptr<RunState> state_ = std::make_unique<RunState>();
  RunCarry carry_;
  // Values read during the run: a text that is no longer usable keeps the last usable value.
  ValueRange bounds_;
  float ratio_period_ = 0;
  ParamText low_text_, high_text_, ratio_period_text_;
  std::unordered_set<std::string> warned_;
  // The records' files read ahead on a second core, and the record taken now (its index there).
  std::optional<SeriesReadAhead> read_ahead_;
  size_t taking_ = 0;
};

ScreeningOutcome Run::Go() {
  ScreeningOutcome outcome;
  outcome.screen_date = dates_.date;
  outcome.screen_week_bar = dates_.week;
  outcome.year_start_bar = dates_.year_start;
  Show(kStatusDate, "  検索日付：" + StatusDateText(outcome.screen_date));
  observer_.RunStarted(dates_, params_);
  const UniverseResult universe = BuildTheUniverse(outcome);
  // The universe this run built, whatever another run has made of the work file meanwhile.
  if (!ScreenRecords(universe.entries, outcome)) return outcome;
  ScreenStocksAfterTheLast();
  outcome.completed = true;
  outcome.universe_empty = UniverseBuildListedNothing(universe);
  if (!write_results_ || outcome.universe_empty) return outcome;
  outcome.results_file = results_file_;
  const std::string bytes = EncodeResultsFile(outcome.screen_date, outcome.rows);
  if (!describe_) {
    outcome.write_status = WriteFileAtomically(outcome.results_file, bytes);
    return outcome;
  }
  ScreenRecord screen = describe_(inputs_.Current(), outcome.screen_date, dates_.bar);
  screen.results_size = bytes.size();
  screen.results_digest = ResultsDigest(bytes);
  outcome.write_status = WriteResultsWithScreen(outcome.results_file, bytes, screen);
  outcome.screen = std::move(screen);
  return outcome;
}

UniverseResult Run::BuildTheUniverse(ScreeningOutcome& outcome) {
  UniverseCallbacks universe_callbacks;
  if (showing_) {
    universe_callbacks.progress = [this](const std::string& line) { Show(kStatusCount, line); };
  }
  universe_callbacks.failure = [&](const UniverseFailure& failure) {
    outcome.universe_failed = true;
    if (callbacks_.universe_failure) callbacks_.universe_failure(failure);
  };
  UniverseResult universe =
      BuildUniverse(market_.data, market_.workdir, inputs_.Current().universe, universe_callbacks);
  outcome.universe_failed = outcome.universe_failed || universe.failed;
  outcome.universe_file_status = universe.file_status;
  return universe;
}

bool Run::ScreenRecords(const std::vector<StockEntry>& entries, ScreeningOutcome& outcome) {
  const int total = static_cast<int>(entries.size());
  outcome.records = total;
  // Room for every record at once: growing the rows step by step would touch fresh memory again at
  // every step.
  outcome.rows.reserve(entries.size());
  std::vector<float> codes;
  codes.reserve(entries.size());
  for (const StockEntry& entry : entries) codes.push_back(entry.code);
  read_ahead_.emplace(market_.data.root(), std::move(codes));
  for (int i = 1; i <= total; ++i) {
    taking_ = static_cast<size_t>(i - 1);
    if (callbacks_.yield && !callbacks_.yield(i, total)) return false;
    const StockEntry& entry = entries[i - 1];
    if (showing_) {
      Show(kStatusCount,
           "銘柄数:" + Str(static_cast<long long>(i)) + "/" + Str(static_cast<long long>(total)));
      Show(kStatusStock, "銘柄" + StockText(entry));
    }
    observer_.StockTaken(entry, i);
    if (!IsScreenedCode(entry.code)) continue;
    ++outcome.examined;
    // The inputs change only while the window processes events, at the yield above, so one read
    // serves every stage of the record.
    ResultRow row;
    if (!Screen(entry, inputs_.Current(), row)) continue;
    outcome.rows.push_back(std::move(row));
    if (showing_) {
      Show(kStatusPassed, "合格銘柄数:" + Str(static_cast<long long>(outcome.rows.size())) +
                              " 銘柄" + StockText(entry));
    }
  }
  return true;
}

void Run::ScreenStocksAfterTheLast() {
  read_ahead_.reset();  // these stocks are not in the universe's order
  for (const StockEntry& entry : observer_.StocksAfterTheLast()) {
    observer_.StockTaken(entry, 0);
    if (!IsScreenedCode(entry.code)) continue;
    ResultRow row;
    Screen(entry, inputs_.Current(), row);
  }
}

bool Run::Screen(const StockEntry& entry, const ScreeningSettings& now, ResultRow& row) {
  float index_value = 0;
  const bool passed = WeeklyStage(entry.code, now, index_value) && DailyStage(entry.code, now);
  if (passed) row = MakeRow(entry, index_value, now);
  observer_.StockScreened(passed ? &row : nullptr);
  return passed;
}

bool Run::WeeklyStage(float code, const ScreeningSettings& now, float& index_value) {
  const RunCarry handed = carry_;
  Load(formats::kWeekly, code);
  const PriceSeries& weekly = state_->series;
  const bool index_ticked = now.switches.Ticked(Criterion::kTradingIndex);
  WeeklyStageSeen seen{weekly, handed};
  seen.failed_check = FirstFailedCheck(kWeeklyChecks, weekly, dates_.week, index_ticked);
  if (!seen.failed_check) {
    index_value = carry_.ReadTradingIndex(
        OwnTradingIndex(engine_, weekly, dates_.week, state_->trading_index));
    seen.trading_index = index_value;
    if (index_ticked) {
      low_text_.Read(now.parameters[Parameter::kTradingIndexLow], ParamNumber, bounds_.low);
      high_text_.Read(now.parameters[Parameter::kTradingIndexHigh], ParamNumber, bounds_.high);
    }
    seen.passed = PassesTradingIndex(index_ticked, bounds_, index_value);
  }
  seen.bounds = bounds_;
  observer_.WeeklyStage(seen, now);
  return seen.passed;
}

bool Run::DailyStage(float code, const ScreeningSettings& now) {
  Load(formats::kDaily, code);
  const PriceSeries& daily = state_->series;
  observer_.DailyStage(daily, now);
  return PassesDailyChecks(daily, dates_.bar) &&
         engine_.criteria(daily, dates_.bar, params_, static_cast<float>(dates_.year_start),
                          now.switches);
}

ResultRow Run::MakeRow(const StockEntry& entry, float index_value, const ScreeningSettings& now) {
  ratio_period_text_.Read(now.parameters[Parameter::kVolumePeriod], ParamPeriod, ratio_period_);
  engine_.result_series(state_->series, dates_.bar, ratio_period_, state_->result);
  return MakeResultRow(entry, state_->series, dates_.bar, index_value, state_->result);
}

void Run::Load(int period, float code) {
  if (read_ahead_) {
    if (const std::optional<std::string_view> bytes = read_ahead_->Take(taking_, period, code)) {
      LoadReadForRun(*bytes, carry_.last_bar, state_->series);
      return;
    }
  }
  SeriesLoadNotes notes;
  const Status status =
      LoadForRun(market_.data, period, code, carry_.last_bar, state_->series, &notes);
  if (!status.ok()) Warn(status.message(), notes.failed);
  if (!notes.truncated.empty()) Warn(notes.truncated, SeriesFilePath(period, code));
  if (!notes.short_file.empty()) Warn(notes.short_file, SeriesFilePath(period, code));
}

void Run::Warn(const std::string& message, const std::string& named) {
  if (callbacks_.warning && warned_.insert(message).second) {
    callbacks_.warning({message, named});
  }
}

}  // namespace

bool UniverseBuildListedNothing(const UniverseResult& universe) {
  return universe.stopped && universe.entries.empty();
}

std::string StatusDateText(int32_t yyyymmdd) {
  const long long value = yyyymmdd;
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < 8) digits.insert(0, 8 - digits.size(), '0');
  digits.insert(digits.size() - 2, "/");
  digits.insert(digits.size() - 5, "/");
  return (value < 0 ? "-" : "") + digits;
}

StatusOr<ScreeningOutcome> RunScreening(const ScreeningSetup& setup, const ScreeningInputs& inputs,
                                        const ScreeningCallbacks& callbacks) {
  if (setup.market == nullptr)
    return Status::Error(StatusKind::kInvalidArgument, "the screening run needs a market");
  if (setup.screen_bar < 0 || setup.screen_bar > kBarCount) {
    return Status::Error(StatusKind::kInvalidArgument, "screening bar " +
                                                           std::to_string(setup.screen_bar) +
                                                           " lies outside the calendar (1 to 300)");
  }
  auto params = ConvertCriteriaParams(inputs.Current());
  if (!params.ok()) return params.status();
  Run run(setup, inputs, callbacks, *params);
  return run.Go();
}

}  // namespace korvane
