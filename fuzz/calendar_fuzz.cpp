// The calendar files and what a run makes of them: the bytes before the first NUL are the calendar
// of the bars ("date.day"), those after it "DATE.WEK" (without a NUL, the same bytes are both).
// When both parse, the calendar load is made for a few LastBars of the reference series, and for
// every screening bar the run's year-start bar, week index and date texts are found.

#include <string>

#include "data/trading_calendar.h"
#include "fuzz/fuzz_support.h"
#include "screening/screening_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const auto [daily_bytes, weekly_bytes] = fuzz::SplitAt(fuzz::Bytes(data, size), '\0');
  const auto dates = ParseCalendarFile(daily_bytes, "date.day");
  const auto weeks = ParseCalendarFile(weekly_bytes, "DATE.WEK");
  if (!dates.ok()) fuzz::Check(!dates.status().message().empty(), "a failure says why");
  if (!weeks.ok()) fuzz::Check(!weeks.status().message().empty(), "a failure says why");
  if (!dates.ok() || !weeks.ok()) return 0;

  CalendarLoad load;
  for (const int last_bar : {-1, 0, 1, 150, 300, 301, 40000}) {
    load = MakeCalendarLoad(*dates, *weeks, last_bar);
    fuzz::Check(load.list_texts.size() == 300, "the date list holds 300 texts");
    fuzz::Check(load.selected_position >= -1 && load.selected_position < 300,
                "the selection lies in the list or is none");
  }
  const TradingCalendar& calendar = load.calendar;
  for (int bar = 0; bar <= kBarCount; ++bar) {
    const int year_start = FindYearStartBar(calendar, kBarCount, bar);
    fuzz::Check(year_start >= 0 && year_start <= kBarCount, "the year-start bar is a bar or 0");
    int16_t week = 0;
    FindWeekIndex(calendar, static_cast<int16_t>(bar), week);
    fuzz::Check(week >= 0 && week <= kBarCount, "the week index is a weekly bar or 0");
    const std::string status_text = StatusDateText(calendar.yyyymmdd[bar]);
    fuzz::Check(status_text.size() >= 10, "the status date has at least 8 digits and 2 slashes");
    if (bar > 0) fuzz::Check(!load.list_texts[bar - 1].empty(), "every date has a list text");
  }
  return 0;
}
