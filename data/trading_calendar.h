#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "data/data_dir.h"
#include "data/price_series.h"

namespace korvane {

// The trading calendars: slot k (1..300) is the date of bar k. Slot 0 stays 0, so a screening bar
// of 0 (no date chosen) reads the date 0.
struct TradingCalendar {
  std::array<float, 301> yymmdd{};      // the calendar of the current period, as read
  std::array<int32_t, 301> yyyymmdd{};  // the same with a four-digit year
  std::array<int32_t, 301> weekly{};    // weekly bar dates, four-digit year
};

// What start-up needs from the calendar load: the calendars, the 300 date-list texts ("05/12/30")
// and the 0-based list position to select (-1 selects nothing).
struct CalendarLoad {
  TradingCalendar calendar;
  std::vector<std::string> list_texts;
  int selected_position = -1;
};

// YYMMDD to YYYYMMDD: above 800000 is the 1900s, anything else (800000 and 0 included) the 2000s.
// Exact for every value; a fractional value is rounded half to even afterwards.
int32_t FourDigitYear(float yymmdd);

// The date-list text of a YYMMDD value: at least six digits with leading zeros, "/" before the last
// four and the last two digits (51230 -> "05/12/30", 0 -> "00/00/00").
std::string ListDateText(float yymmdd);

// A date as a person types it: "20261211", "2026-12-11", "2026/12/11" or "26/12/11" (the date
// list's form), blanks around it allowed; in the forms with separators the month and the day may
// have one digit. A two-digit year takes its century as the calendar files do (FourDigitYear).
// YYYYMMDD; fails (kInvalidArgument), quoting the text, on any other form and on a day the month
// does not have.
StatusOr<int32_t> ParseDateText(std::string_view text);

// The daily bar (1 to 300) of the YYYYMMDD `date`. A date the daily calendar does not list fails
// (kNotFound) with a message naming the nearest listed dates before and after it with their bars.
StatusOr<int> DailyBarOfDate(const TradingCalendar& calendar, int32_t date);

// The daily bar of a date as a person types it: ParseDateText, then DailyBarOfDate.
StatusOr<int> DailyBarOfDateText(const TradingCalendar& calendar, std::string_view text);

// The first 300 numbers of calendar file bytes into slots 1 to 300 (slot 0 stays 0). Fails, naming
// `file` and the line, when the bytes hold fewer than 300 numbers, an item that is not a number, or
// a date outside the years 1900 to 2199 (0 passes).
StatusOr<std::array<float, 301>> ParseCalendarFile(std::string_view bytes,
                                                   const std::filesystem::path& file);

// The calendars, the date-list texts and the selection made from the dates of a calendar file,
// those of "DATE.WEK" and the LastBar of the reference series.
CalendarLoad MakeCalendarLoad(const std::array<float, 301>& dates,
                              const std::array<float, 301>& weeks, int reference_last_bar);

// Reads the first 300 dates of the calendar file of `period` (formats::kDaily, kWeekly or kMonthly)
// into slots 1 to 300, as ParseCalendarFile reads them. Fails, naming the file, when it is missing
// or cannot be read, and as ParseCalendarFile fails.
StatusOr<std::array<float, 301>> ReadPeriodCalendar(const DataDir& dir, int period);

// Loads the reference series 1001 of `period` into `series`, to learn its LastBar. A missing file
// reads as zeros; one that exists but cannot be read fails with LoadPriceSeries's kind and path,
// and one that ends inside a bar fails (kBadContent, naming it). `warning`, when given, receives
// a message naming a file that holds fewer than its 300 bars, or nothing, and is empty otherwise.
Status LoadReferenceSeries(const DataDir& dir, int period, PriceSeries& series,
                           std::string* warning = nullptr);

// Reads the calendar file of `period` and "DATE.WEK" into a CalendarLoad whose selection follows
// `reference_last_bar`. Fails as LoadTradingCalendar does for a calendar file, with its path: kind
// kNotFound, kBadContent, or the kind of the read's failure.
StatusOr<CalendarLoad> ReadCalendars(const DataDir& dir, int period, int reference_last_bar);

// LoadReferenceSeries, then ReadCalendars: loads the reference series 1001 of `period` into
// `series` (to learn its LastBar), reads the
// calendar file of `period` and "DATE.WEK". Fails, naming the file, when a calendar file is
// missing, unreadable, holds fewer than 300 numbers, an item that is not a number or a date outside
// the years 1900 to 2199 (0 passes), and when the reference series exists but cannot be read (a
// missing one reads as zeros).
StatusOr<CalendarLoad> LoadTradingCalendar(const DataDir& dir, int period, PriceSeries& series);

// The weekly bar of daily bar `daily_index`: the first weekly slot whose date is strictly later
// than the daily date. `week_index` is left as it is when there is none.
void FindWeekIndex(const TradingCalendar& calendar, int16_t daily_index, int16_t& week_index);

}  // namespace korvane
