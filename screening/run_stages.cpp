#include "screening/run_stages.h"

#include <algorithm>
#include <array>

#include "indicators/written_bars.h"
#include "screening/fixed_periods.h"

namespace korvane {

int FindYearStartBar(const TradingCalendar& calendar, int last_bar, int screen_bar) {
  // In 64 bits, so that no date a calendar may be given can overflow.
  const int64_t year_before = int64_t{calendar.yyyymmdd[screen_bar]} - 10000;
  for (int j = 1; j <= std::min(last_bar, kBarCount); ++j) {
    if (calendar.yyyymmdd[j] > year_before) return j;
  }
  return 0;
}

ScreeningDates DatesOfBar(const Market& market, int bar) {
  const TradingCalendar& calendar = market.calendar;
  ScreeningDates dates;
  dates.bar = bar;
  dates.date = calendar.yyyymmdd[bar];
  int16_t week = 0;
  FindWeekIndex(calendar, static_cast<int16_t>(bar), week);
  dates.week = week;
  const int reference_last_bar = std::clamp(RoundHalfEven(market.reference_last_bar), 0, kBarCount);
  dates.year_start = FindYearStartBar(calendar, reference_last_bar, bar);
  return dates;
}

bool IsScreenedCode(float code) { return code >= kFirstStockCode; }

std::span<const StageCheck> WeeklyChecks(bool index_ticked) {
  static constexpr std::array<StageCheck, 2> kChecks = {StageCheck::kWeeklyHistory,
                                                        StageCheck::kWeeklyClose};
  return std::span(kChecks).first(index_ticked ? 2 : 1);
}

std::span<const StageCheck> DailyChecks() {
  static constexpr std::array<StageCheck, 2> kChecks = {StageCheck::kDailyHistory,
                                                        StageCheck::kDailyClose};
  return kChecks;
}

bool HasHistory(int first_bar, int bar) { return bar - first_bar >= kHistoryBars; }

bool Passes(StageCheck check, const PriceSeries& series, int bar) {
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

std::optional<StageCheck> FirstFailedCheck(std::span<const StageCheck> checks,
                                           const PriceSeries& series, int bar) {
  for (const StageCheck check : checks) {
    if (!Passes(check, series, bar)) return check;
  }
  return std::nullopt;
}

bool PassesWeeklyChecks(const PriceSeries& weekly, int week, bool index_ticked) {
  return !FirstFailedCheck(WeeklyChecks(index_ticked), weekly, week);
}

bool PassesDailyChecks(const PriceSeries& daily, int bar) {
  return !FirstFailedCheck(DailyChecks(), daily, bar);
}

RunCarry CarryAtRunStart(const Market& market) { return {market.reference_last_bar, 0}; }

Status LoadForRun(const DataDir& data, int period, float code, float& last_bar, PriceSeries& series,
                  SeriesLoadNotes* notes) {
  series.LastBar = last_bar;
  Status status = LoadPriceSeries(data, period, code, series, notes);
  AdjustForSplits(series);
  last_bar = series.LastBar;
  return status;
}

bool WritesTradingIndexAt(const PriceSeries& weekly, int week) {
  return TradingIndexBars(LastWrittenBar(weekly)).contains(week);
}

std::optional<float> OwnTradingIndex(const ScreeningEngine& engine, const PriceSeries& weekly,
                                     int week, Series& work) {
  if (!WritesTradingIndexAt(weekly, week)) return std::nullopt;
  engine.trading_index(weekly, week, work);
  return work[week];
}

bool PassesTradingIndex(bool index_ticked, ValueRange bounds, float trading_index) {
  return !index_ticked || bounds.Contains(trading_index);
}

}  // namespace korvane
