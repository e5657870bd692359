#include "screening/run_stages.h"

#include <algorithm>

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

RunCarry CarryAtRunStart(const Market& market) { return {market.reference_last_bar, 0}; }

Status LoadForRun(const DataDir& data, int period, float code, float& last_bar, PriceSeries& series,
                  SeriesLoadNotes* notes) {
  series.LastBar = last_bar;
  Status status = LoadPriceSeries(data, period, code, series, notes);
  AdjustForSplits(series);
  last_bar = series.LastBar;
  return status;
}

void LoadReadForRun(std::string_view bytes, float& last_bar, PriceSeries& series) {
  series.LastBar = last_bar;
  ParsePriceSeries(bytes, series);
  AdjustForSplits(series);
  last_bar = series.LastBar;
}

BarSpan TradingIndexWeeks(const PriceSeries& weekly) {
  return TradingIndexBars(LastWrittenBar(weekly));
}

std::optional<float> OwnTradingIndex(const ScreeningEngine& engine, const PriceSeries& weekly,
                                     int week, Series& work) {
  if (!WritesTradingIndexAt(weekly, week)) return std::nullopt;
  engine.trading_index(weekly, week, work);
  return work[week];
}

}  // namespace korvane
