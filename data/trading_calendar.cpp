#include "data/trading_calendar.h"

#include <cmath>

#include "base/csv_reader.h"
#include "base/file_io.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "data/formats.h"

namespace korvane {
namespace {

// The four-digit date of a YYMMDD value, formed as FourDigitYear forms it, when it lies in the
// years the calendars may hold.
bool SaneCalendarDate(float yymmdd) {
  const double century = yymmdd > 800000.0f ? 19000000.0 : 20000000.0;
  const double date = std::nearbyint(static_cast<double>(yymmdd) + century);
  return date >= formats::kFirstCalendarDate && date <= formats::kLastCalendarDate;
}

// Reads the first 300 numbers of a calendar file.
StatusOr<std::array<float, 301>> ReadCalendarFile(const DataDir& dir, const char* name) {
  const auto path = dir.Find(name);
  if (!path) {
    return Status::Error("calendar file " + QuotePath(dir.root() / name) + " not found");
  }
  auto contents = ReadWholeFile(*path, formats::kMaxCalendarFileSize);
  if (!contents.ok()) return Status::Error("calendar file " + contents.status().message());
  std::array<float, 301> dates{};
  CsvReader reader(*contents);
  for (int k = 1; k <= formats::kCalendarDates; ++k) {
    auto item = reader.Next();
    if (!item) {
      return Status::Error("calendar file " + QuotePath(*path) + " holds " + std::to_string(k - 1) +
                           " dates; 300 are needed");
    }
    const auto at_line = [&] {
      return "calendar file " + QuotePath(*path) + ", line " + std::to_string(item->line) + ": " +
             QuoteCp932(item->text);
    };
    auto value = ParseFloat(item->text);
    if (!value) return Status::Error(at_line() + " is not a number");
    // Dates far outside the calendar's years would overflow the date arithmetic of a run.
    if (!SaneCalendarDate(*value)) {
      return Status::Error(at_line() + " is not a date of the years 1900 to 2199 (YYMMDD)");
    }
    dates[k] = *value;
  }
  return dates;
}

const char* CalendarFileName(int period) {
  switch (period) {
    case formats::kWeekly:
      return formats::kWeeklyCalendar;
    case formats::kMonthly:
      return formats::kMonthlyCalendar;
    default:
      return formats::kDailyCalendar;
  }
}

}  // namespace

int32_t FourDigitYear(float yymmdd) {
  const double century = yymmdd > 800000.0f ? 19000000.0 : 20000000.0;
  return RoundHalfEven(static_cast<double>(yymmdd) + century);
}

std::string ListDateText(float yymmdd) {
  const double rounded = std::round(static_cast<double>(yymmdd));
  std::string digits = FormatDouble(std::fabs(rounded));
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  digits.insert(digits.size() - 2, "/");
  digits.insert(digits.size() - 5, "/");
  return (rounded < 0 ? "-" : "") + digits;
}

StatusOr<CalendarLoad> LoadTradingCalendar(const DataDir& dir, int period, PriceSeries& series) {
  // The reference index's file may be missing: it then reads as zeros and selects no date. One
  // that is there but cannot be read would select a wrong date.
  const Status reference = LoadPriceSeries(dir, period, formats::kReferenceCode, series);
  if (!reference.ok()) {
    return Status::Error("the series of the reference index 1001 cannot be read: " +
                         reference.message());
  }

  auto dates = ReadCalendarFile(dir, CalendarFileName(period));
  if (!dates.ok()) return dates.status();
  auto weeks = ReadCalendarFile(dir, formats::kWeekDatesFile);
  if (!weeks.ok()) return weeks.status();

  CalendarLoad load;
  for (int k = 1; k <= formats::kCalendarDates; ++k) {
    load.calendar.yymmdd[k] = (*dates)[k];
    load.calendar.yyyymmdd[k] = FourDigitYear((*dates)[k]);
    load.calendar.weekly[k] = FourDigitYear((*weeks)[k]);
    load.list_texts.push_back(ListDateText((*dates)[k]));
  }
  // The selection is LastBar - 1 as a 16-bit position; outside the list nothing is selected.
  const int position = static_cast<int16_t>(series.last_bar()) - 1;
  load.selected_position = position >= 0 && position < formats::kCalendarDates ? position : -1;
  return load;
}

void FindWeekIndex(const TradingCalendar& calendar, int16_t daily_index, int16_t& week_index) {
  if (daily_index < 0 || daily_index > formats::kCalendarDates) return;
  const int32_t day = calendar.yyyymmdd[daily_index];
  for (int i = 1; i <= formats::kCalendarDates; ++i) {
    if (day < calendar.weekly[i]) {
      week_index = static_cast<int16_t>(i);
      return;
    }
  }
}

}  // namespace korvane
