#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/series.h"
#include "base/status.h"
#include "data/market.h"
#include "data/price_series.h"
#include "indicators/written_bars.h"
#include "screening/criteria_params.h"
#include "screening/fixed_periods.h"
#include "screening/screening_engine.h"

namespace korvane {

// The rules by which a screening run takes one stock through its stages, and what it hands from
// one stock to the next. The run, the backtest, explain and the fuzz targets call these; none of
// them states a rule again.
//
// A run takes the records of its universe in order. A code below 1301 is passed over
// (IsScreenedCode). Otherwise: the weekly series is loaded (LoadForRun); its checks at the
// screening week (kWeeklyChecks: history, and the close when the trading index is ticked) end the
// stock at the first that fails; the trading index at the screening week is read (the stock's own,
// OwnTradingIndex, or the one handed on, RunCarry::ReadTradingIndex) and, when ticked, held against
// its bounds (PassesTradingIndex); the daily series is loaded over the weekly one; its checks at
// the screening bar (kDailyChecks: history, then the close) and then the ticked daily criteria
// decide.

// The bars of one screening date.
struct ScreeningDates {
  int bar = 0;         // the daily screening bar
  int32_t date = 0;    // YYYYMMDD of that bar
  int week = 0;        // the weekly bar of that date; 0 when FindWeekIndex finds none
  int year_start = 0;  // the first daily bar less than a year before it; 0 when there is none
};

// The first daily bar j in 1..last_bar whose date lies less than a year before the screening date
// (date(j) > date(screen_bar) - 10000 on four-digit dates); 0 when there is none.
int FindYearStartBar(const TradingCalendar& calendar, int last_bar, int screen_bar);

// The bars of screening on daily bar `bar` (0 to 300): its weekly bar from the calendars, and the
// year's first bar searched up to the reference series' LastBar.
ScreeningDates DatesOfBar(const Market& market, int bar);

// Whether the run screens a universe record with this code: 1301 and above. Codes below (market
// indices and the like) are passed over.
bool IsScreenedCode(float code);

// The checks of a stage before its computations.
enum class StageCheck {
  kWeeklyHistory,  // 52 weekly bars before the screening week, from the first bar with a close
  kWeeklyClose,    // a raw weekly close at the screening week (only with the trading index ticked)
  kDailyHistory,   // 52 daily bars before the screening bar
  kDailyClose,     // a raw daily close at the screening bar
};

// The checks of the weekly stage, in order: the history, then the close, which is tested only with
// the trading index ticked (IsTested).
inline constexpr std::array<StageCheck, 2> kWeeklyChecks = {StageCheck::kWeeklyHistory,
                                                            StageCheck::kWeeklyClose};
// The checks of the daily stage, in order: the history, then the close.
inline constexpr std::array<StageCheck, 2> kDailyChecks = {StageCheck::kDailyHistory,
                                                           StageCheck::kDailyClose};

// Whether a stage tests `check`: every check but the weekly close, and that one when the trading
// index is ticked.
inline bool IsTested(StageCheck check, bool index_ticked) {
  return check != StageCheck::kWeeklyClose || index_ticked;
}

// History: `bar` lies at least 52 bars after `first_bar`, a series' first bar with a close.
inline bool HasHistory(int first_bar, int bar) { return bar - first_bar >= kHistoryBars; }

// Whether `series` passes `check` at `bar`: the screening week for a weekly check, the screening
// bar for a daily one.
inline bool Passes(StageCheck check, const PriceSeries& series, int bar) {
  switch (check) {
    case StageCheck::kWeeklyHistory:
    case StageCheck::kDailyHistory:
      return HasHistory(series.first_bar(), bar);
    case StageCheck::kWeeklyClose:
    case StageCheck::kDailyClose:
      return series.Close[bar] != 0;
  }
  return false;
}

// The first check of `checks` that a stage tests and `series` fails at `bar`; nothing when it
// passes them all.
inline std::optional<StageCheck> FirstFailedCheck(const std::array<StageCheck, 2>& checks,
                                                  const PriceSeries& series, int bar,
                                                  bool index_ticked) {
  // Unrolled, so that the checks of a stage fold into plain comparisons.
#pragma GCC unroll 2
  for (const StageCheck check : checks) {
    if (IsTested(check, index_ticked) && !Passes(check, series, bar)) return check;
  }
  return std::nullopt;
}

inline bool PassesWeeklyChecks(const PriceSeries& weekly, int week, bool index_ticked) {
  return !FirstFailedCheck(kWeeklyChecks, weekly, week, index_ticked);
}
inline bool PassesDailyChecks(const PriceSeries& daily, int bar) {
  return !FirstFailedCheck(kDailyChecks, daily, bar, /*index_ticked=*/false);
}

// What a run hands from one stock to the next, besides the series of the result columns (which
// only the results line reads, never whether a stock passes).
struct RunCarry {
  // The LastBar a load keeps when its file holds no bar whose open and high are both non-zero: the
  // one the load before left, the weekly load's for a daily load. A run starts with the reference
  // series' LastBar.
  float last_bar = 0;
  // The trading index at the screening week as the last stock that wrote that bar left it; a run
  // starts with 0.
  float trading_index = 0;

  // The trading index the run reads at the screening week of a stock that passed its weekly
  // checks: `own` where the stock's weekly series writes that bar, otherwise the one handed on.
  // The value read is handed on.
  float ReadTradingIndex(std::optional<float> own) {
    if (own) trading_index = *own;
    return trading_index;
  }
};

// What a run hands the first stock of its universe.
RunCarry CarryAtRunStart(const Market& market);

// Loads the series file of `code` for `period` as a run loads it: into `series` holding the
// LastBar `last_bar` (which a file without a bar keeps), then adjusted for splits. `last_bar`
// becomes the LastBar the load leaves; everything else of `series` is overwritten. Says what
// LoadPriceSeries says.
Status LoadForRun(const DataDir& data, int period, float code, float& last_bar, PriceSeries& series,
                  SeriesLoadNotes* notes = nullptr);
// LoadForRun from the bytes of the series file, read whole beforehand (as SeriesReadAhead hands
// them over): the same series and LastBar a load of that file gives.
void LoadReadForRun(std::string_view bytes, float& last_bar, PriceSeries& series);

// The weeks at which a weekly series writes the trading index: 31 to its LastBar, at most 300.
BarSpan TradingIndexWeeks(const PriceSeries& weekly);
inline bool WritesTradingIndexAt(const PriceSeries& weekly, int week) {
  return TradingIndexWeeks(weekly).contains(week);
}

// The stock's own trading index at `week` where its weekly series writes that bar, computed by
// `engine` into `work` (of which only that bar is read); nothing otherwise.
std::optional<float> OwnTradingIndex(const ScreeningEngine& engine, const PriceSeries& weekly,
                                     int week, Series& work);

// Whether the weekly stage passes on the trading index it read: always when the trading index is
// not ticked, otherwise when the value lies within the bounds, both inclusive.
inline bool PassesTradingIndex(bool index_ticked, ValueRange bounds, float trading_index) {
  return !index_ticked || bounds.Contains(trading_index);
}

}  // namespace korvane
