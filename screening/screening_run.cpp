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
        screen_bar_(setup.screen_bar),
        inputs_(inputs),
        callbacks_(callbacks),
        params_(params) {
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
  void Warn(const std::string& message);
  bool WeeklyStage(float code, const ScreeningSettings& now, float& index_value);
  bool DailyStage(float code, const ScreeningSettings& now);
  ResultRow MakeRow(const StockEntry& entry, float index_value, const ScreeningSettings& now);

  const Market& market_;
  const ScreeningEngine& engine_;
  const int screen_bar_;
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
  std::unordered_set<std::string> warned_;
};

void Run::Load(int period, float code) {
  std::string truncated;
  const Status status = LoadPriceSeries(market_.data, period, code, state_->series, &truncated);
  if (!status.ok()) Warn(status.message());
  if (!truncated.empty()) Warn(truncated);
  AdjustForSplits(state_->series);
}

void Run::Warn(const std::string& message) {
  // A folder that cannot be read gives the same message for every file in it: said once.
  if (callbacks_.warning && warned_.insert(message).second) callbacks_.warning(message);
}

bool Run::WeeklyStage(float code, const ScreeningSettings& now, float& index_value) {
  Load(formats::kWeekly, code);
  const PriceSeries& s = state_->series;
  if (screen_week_bar_ - s.first_bar() < kHistoryBars) return false;
  const bool range_ticked = now.switches.Ticked(Criterion::kTradingIndex);
  if (range_ticked && s.Close[screen_week_bar_] == 0) return false;
  // Only bar ScreenWeekBar of the trading index is ever read; a stock that does not write it
  // leaves what the stock before left there.
  engine_.trading_index(s, screen_week_bar_, state_->trading_index);
  index_value = state_->trading_index[screen_week_bar_];
  if (!range_ticked) return true;
  low_text_.Read(now.parameters[Parameter::kTradingIndexLow], ParamNumber, bounds_.low);
  high_text_.Read(now.parameters[Parameter::kTradingIndexHigh], ParamNumber, bounds_.high);
  return bounds_.Contains(index_value);
}

bool Run::DailyStage(float code, const ScreeningSettings& now) {
  Load(formats::kDaily, code);
  const PriceSeries& s = state_->series;
  if (screen_bar_ - s.first_bar() < kHistoryBars || s.Close[screen_bar_] == 0) return false;
  return engine_.criteria(s, screen_bar_, params_, static_cast<float>(year_start_bar_),
                          now.switches);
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
    if (entry.code < kFirstStockCode) continue;
    ++outcome.examined;

    // The inputs change only while the window processes events, at the yield above, so one read
    // serves every stage of the record.
    const ScreeningSettings now = inputs_.Current();
    float index_value = 0;
    bool pass = WeeklyStage(entry.code, now, index_value);
    if (pass) pass = DailyStage(entry.code, now);
    if (!pass) continue;
    outcome.rows.push_back(MakeRow(entry, index_value, now));
    if (showing) {
      Show(kStatusPassed, "合格銘柄数:" + Str(static_cast<long long>(outcome.rows.size())) +
                              " 銘柄" + StockText(entry));
    }
  }

  outcome.completed = true;
  outcome.results_file = market_.workdir / formats::kResultsFile;
  outcome.write_status = WriteFileAtomically(outcome.results_file,
                                             EncodeResultsFile(outcome.screen_date, outcome.rows));
  return outcome;
}

}  // namespace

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

StatusOr<ScreeningOutcome> RunScreening(const ScreeningSetup& setup, const ScreeningInputs& inputs,
                                        const ScreeningCallbacks& callbacks) {
  if (setup.market == nullptr) return Status::Error("the screening run needs a market");
  if (setup.screen_bar < 0 || setup.screen_bar > kBarCount) {
    return Status::Error("screening bar " + std::to_string(setup.screen_bar) +
                         " lies outside the calendar (1 to 300)");
  }
  auto params = ConvertCriteriaParams(inputs.Current());
  if (!params.ok()) return params.status();
  Run run(setup, inputs, callbacks, *params);
  return run.Go();
}

}  // namespace korvane
