#include "screening/screening_run.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "base/cp932.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "data/formats.h"
#include "data/price_series.h"
#include "indicators/moving_average.h"
#include "indicators/oscillators.h"
#include "screening/criteria.h"
#include "screening/criteria_params.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

// Codes below this one (market indices and the like) are never screened.
constexpr float kFirstStockCode = 1301;
// Bars of history a stock needs before the screening bar, weekly and daily.
constexpr int kHistoryBars = 52;
constexpr int kVolumeRatioBox = 5;

// Everything that lives for one run and carries over from stock to stock: the one price series
// every load overwrites (an empty file keeps the LastBar before it), the trading index and the work
// series of the result columns.
struct RunState {
  PriceSeries series;
  Series trading_index{};
  Series rsi{}, rci{}, tovin{}, ma5{}, ma25{}, deviation{}, volume_ratio{};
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
      : setup_(setup), inputs_(inputs), callbacks_(callbacks), params_(params) {
    state_->series.LastBar = setup.calendar_last_bar;
    low_ = params[0];
    high_ = params[1];
    ratio_period_ = params[kVolumeRatioBox];
  }

  ScreeningOutcome Go();

 private:
  void Show(int line, const std::string& text) const {
    if (callbacks_.status) callbacks_.status(line, text);
  }
  void Load(int period, float code);
  bool WeeklyStage(float code, const ScreeningSettings& now, float& index_value);
  bool DailyStage(float code, const ScreeningSettings& now);
  ResultRow MakeRow(const StockEntry& entry, float index_value, const ScreeningSettings& now);

  const ScreeningSetup& setup_;
  const ScreeningInputs& inputs_;
  const ScreeningCallbacks& callbacks_;
  const CriteriaParams params_;
  std::unique_ptr<RunState> state_ = std::make_unique<RunState>();
  int screen_bar_ = 0;
  int screen_week_bar_ = 0;
  int year_start_bar_ = 0;
  // Values read during the run: a text that is no longer usable keeps the last usable value.
  float low_ = 0, high_ = 0, ratio_period_ = 0;
  ParamText low_text_, high_text_, ratio_period_text_;
};

void Run::Load(int period, float code) {
  const Status status = LoadPriceSeries(*setup_.data, period, code, state_->series);
  if (!status.ok() && callbacks_.warning) callbacks_.warning(status.message());
  AdjustForSplits(state_->series);
}

bool Run::WeeklyStage(float code, const ScreeningSettings& now, float& index_value) {
  Load(formats::kWeekly, code);
  const PriceSeries& s = state_->series;
  if (screen_week_bar_ - s.first_bar() < kHistoryBars) return false;
  const bool range_ticked = now.chkKen[0] != 0;
  if (range_ticked && s.Close[screen_week_bar_] == 0) return false;
  // Only bar ScreenWeekBar of the trading index is ever read: the fast engine computes that bar
  // alone, and a stock that does not write it leaves what the stock before left there.
  if (setup_.full_series) {
    ComputeTradingIndex(s, state_->trading_index);
  } else {
    ComputeTradingIndexAt(s, screen_week_bar_, state_->trading_index[screen_week_bar_]);
  }
  index_value = state_->trading_index[screen_week_bar_];
  if (!range_ticked) return true;
  low_text_.Read(now.txtShuki[0], ParamNumber, low_);
  high_text_.Read(now.txtShuki[1], ParamNumber, high_);
  return low_ <= index_value && index_value <= high_;
}

bool Run::DailyStage(float code, const ScreeningSettings& now) {
  Load(formats::kDaily, code);
  const PriceSeries& s = state_->series;
  if (screen_bar_ - s.first_bar() < kHistoryBars || s.Close[screen_bar_] == 0) return false;
  const CriteriaSwitches switches = CriteriaSwitches::Of(now);
  const float year_start = static_cast<float>(year_start_bar_);
  if (setup_.full_series) return EvaluateCriteria(s, screen_bar_, params_, year_start, switches);
  return EvaluateCriteriaAtBar(s, screen_bar_, params_, year_start, switches);
}

ResultRow Run::MakeRow(const StockEntry& entry, float index_value, const ScreeningSettings& now) {
  RunState& st = *state_;
  const PriceSeries& s = st.series;
  const int b = screen_bar_;
  ratio_period_text_.Read(now.txtShuki[kVolumeRatioBox], ParamPeriod, ratio_period_);
  if (setup_.full_series) {
    ComputeRsi(s, 15, 14, st.rsi, s.AdjClose);
    ComputeRci(s, 9, st.rci, 9, s.AdjClose);
    ComputeTovinLine(st.rsi, st.rci, b, st.tovin);
    ComputeMovingAverage(5, st.ma5, s.AdjClose);
    ComputeMovingAverage(25, st.ma25, s.AdjClose);
    ComputeMaDeviation(s, 25, s.AdjClose, st.ma25, st.deviation);
    ComputeVolumeRatio(s, ratio_period_, st.volume_ratio);
  } else {
    // The columns read bar b of each series (the averages b - 2 to b). The series carry over from
    // stock to stock, so a bar a routine does not write keeps the previous stock's value here too.
    ComputeRsiAt(s, 15, 14, s.AdjClose, b, st.rsi[b]);
    ComputeRciAt(s, 9, 9, s.AdjClose, b, st.rci[b]);
    st.tovin[b] = TovinLineValue(st.rsi[b], st.rci[b]);
    ComputeMovingAverageBars(5, st.ma5, 25, st.ma25, s.AdjClose, b - 2, b);
    ComputeVolumeRatioAt(s, ratio_period_, b, st.volume_ratio[b]);
    ComputeMaDeviationAt(s, 25, s.AdjClose, st.ma25, b, st.deviation[b]);
  }

  ResultRow row;
  row.code = RoundHalfEven(entry.code);
  row.name = TrimmedName(std::string_view(entry.name.data(), entry.name.size()));
  row.close = s.Close[b];
  row.change = ToFloat(static_cast<double>(s.AdjClose[b]) - s.AdjClose[b - 1]);
  row.change_symbol = ChangeSymbol(row.change);
  row.percent_change = PercentChangeColumn(row.change, s.Close[b - 1]);
  row.volume = RoundOneDecimalExact(s.Volume[b]);
  row.trading_index = TradingIndexColumn(index_value);
  row.deviation = RoundDownOneDecimal(st.deviation[b]);
  row.ma5_symbol = DirectionSymbol(st.ma5, b);
  row.ma25_symbol = DirectionSymbol(st.ma25, b);
  row.volume_ratio = RoundDownOneDecimal(st.volume_ratio[b]);
  row.tovin = RoundOneDecimalExact(st.tovin[b]);
  return row;
}

ScreeningOutcome Run::Go() {
  const TradingCalendar& calendar = *setup_.calendar;
  ScreeningOutcome outcome;
  screen_bar_ = setup_.screen_bar;
  outcome.screen_date = calendar.yyyymmdd[screen_bar_];
  Show(kStatusDate, "  検索日付：" + StatusDateText(outcome.screen_date));

  const int calendar_last_bar = std::clamp(RoundHalfEven(setup_.calendar_last_bar), 0, kBarCount);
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
      BuildUniverse(*setup_.data, setup_.workdir, {at_build.optKubun, at_build.txtUserShtNo},
                    universe_callbacks);
  outcome.universe_failed = outcome.universe_failed || universe.failed;
  const std::vector<StockEntry> entries = ReadUniverseFile(universe.file);
  const int total = static_cast<int>(entries.size());
  outcome.records = total;
  // Room for every record at once: growing the rows step by step would touch fresh memory again at
  // every step.
  outcome.rows.reserve(entries.size());

  for (int i = 1; i <= total; ++i) {
    if (callbacks_.yield && !callbacks_.yield(i, total)) return outcome;
    const StockEntry& entry = entries[i - 1];
    if (showing) {
      Show(kStatusCount, "銘柄数:" + Str(static_cast<long long>(i)) + "/" + Str(static_cast<long long>(total)));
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
  outcome.results_file = setup_.workdir / formats::kResultsFile;
  outcome.write_status =
      WriteFileAtomically(outcome.results_file, EncodeResultsFile(outcome.screen_date, outcome.rows));
  return outcome;
}

}  // namespace

int FindYearStartBar(const TradingCalendar& calendar, int last_bar, int screen_bar) {
  const int32_t year_before = calendar.yyyymmdd[screen_bar] - 10000;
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
  if (setup.data == nullptr || setup.calendar == nullptr) {
    return Status::Error("the screening run needs the data directory and the calendars");
  }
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
