#include "data/trading_calendar.h"

#include <cmath>

#include "base/csv_reader.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "data/formats.h"

namespace korvane {
namespace {

// Reads the first 300 numbers of a calendar file.
StatusOr<std::array<float, 301>> ReadCalendarFile(const DataDir& dir, const char* name) {
  const auto path = dir.Find(name);
  if (!path) {
    return Status::Error("calendar file \"" + (dir.root() / name).string() + "\" not found");
  }
  auto contents = ReadWholeFile(*path);
  if (!contents.ok()) return Status::Error("calendar file " + contents.status().message());
  return ParseCalendarFile(*contents, path->string());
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

StatusOr<std::array<float, 301>> ParseCalendarFile(std::string_view bytes,
                                                   const std::string& file_name) {
  std::array<float, 301> dates{};
  CsvReader reader(bytes);
  for (int k = 1; k <= formats::kCalendarDates; ++k) {
    auto item = reader.Next();
    if (!item) {
      return Status::Error("calendar file \"" + file_name + "\" holds " + std::to_string(k - 1) +
                           " dates; 300 are needed");
    }
    auto value = ParseFloat(item->text);
    if (!value) {
      return Status::Error("calendar file \"" + file_name + "\", line " +
                           std::to_string(item->line) + ": \"" + item->text + "\" is not a number");
    }
    // Dates far outside any real calendar would overflow the date arithmetic of a run.
    const int32_t yyyymmdd = FourDigitYear(*value);
    if (yyyymmdd < kFirstCalendarDate || yyyymmdd > kLastCalendarDate) {
      return Status::Error("calendar file \"" + file_name + "\", line " +
                           std::to_string(item->line) + ": " + FormatFloat(*value) +
                           " is not a date of the years 1900 to 2199");
    }
    dates[k] = *value;
  }
  return dates;
}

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

CalendarLoad MakeCalendarLoad(const std::array<float, 301>& dates,
                              const std::array<float, 301>& weeks, int reference_last_bar) {
  CalendarLoad load;
  for (int k = 1; k <= formats::kCalendarDates; ++k) {
    load.calendar.yymmdd[k] = dates[k];
    load.calendar.yyyymmdd[k] = FourDigitYear(dates[k]);
    load.calendar.weekly[k] = FourDigitYear(weeks[k]);
    load.list_texts.push_back(ListDateText(dates[k]));
  }
  // The selection is LastBar - 1 as a 16-bit position; outside the list nothing is selected.
  const int position = static_cast<int16_t>(reference_last_bar) - 1;
  load.selected_position = position >= 0 && position < formats::kCalendarDates ? position : -1;
  return load;
}

StatusOr<CalendarLoad> LoadTradingCalendar(const DataDir& dir, int period, PriceSeries& series) {
  // The reference index's file may be missing: it then reads as zeros and selects no date.
  LoadPriceSeries(dir, period, formats::kReferenceCode, series);

  auto dates = ReadCalendarFile(dir, CalendarFileName(period));
  if (!dates.ok()) return dates.status();
  auto weeks = ReadCalendarFile(dir, formats::kWeekDatesFile);
  if (!weeks.ok()) return weeks.status();
  return MakeCalendarLoad(*dates, *weeks, series.last_bar());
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
