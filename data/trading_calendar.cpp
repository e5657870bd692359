#include "data/trading_calendar.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "base/blank_text.h"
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
    return Status::Error(StatusKind::kNotFound,
                         "calendar file " + QuotePath(dir.root() / name) + " not found",
                         dir.root() / name);
  }
  auto contents = ReadWholeFile(*path, formats::kMaxCalendarFileSize);
  if (!contents.ok()) {
    return contents.status().WithMessage("calendar file " + contents.status().message());
  }
  return ParseCalendarFile(*contents, *path);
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

// The digits of `text`, as a number, when it holds only 1 to `max_digits` ASCII digits.
std::optional<int> Digits(std::string_view text, size_t min_digits, size_t max_digits) {
  if (text.size() < min_digits || text.size() > max_digits) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

StatusOr<int32_t> ParseDateText(std::string_view text) {
  const std::string quoted = QuoteText(text);
  const std::string_view t = TrimBlanks(text);
  // -1: not found.
  int y = -1, m = -1, d = -1;
  bool two_digit_year = false;
  if (t.size() == 8 && Digits(t, 8, 8)) {
    y = Digits(t.substr(0, 4), 4, 4).value_or(-1);
    m = Digits(t.substr(4, 2), 2, 2).value_or(-1);
    d = Digits(t.substr(6, 2), 2, 2).value_or(-1);
  } else if (const size_t first = t.find_first_of("-/"); first != std::string_view::npos) {
    const char separator = t[first];
    const size_t second = t.find(separator, first + 1);
    if (second != std::string_view::npos) {
      const std::string_view year_text = t.substr(0, first);
      two_digit_year = year_text.size() == 2;
      y = year_text.size() == 3 ? -1 : Digits(year_text, 2, 4).value_or(-1);
      m = Digits(t.substr(first + 1, second - first - 1), 1, 2).value_or(-1);
      d = Digits(t.substr(second + 1), 1, 2).value_or(-1);
    }
  }
  if (y < 0 || m < 0 || d < 0) {
    return Status::Error(
        StatusKind::kInvalidArgument,
        quoted + " is not a date; write it 20261211, 2026-12-11, 2026/12/11 or 26/12/11");
  }
  if (two_digit_year) y = FourDigitYear(static_cast<float>(y * 10000 + m * 100 + d)) / 10000;
  const std::chrono::year_month_day date{std::chrono::year(y),
                                         std::chrono::month(static_cast<unsigned>(m)),
                                         std::chrono::day(static_cast<unsigned>(d))};
  if (!date.ok()) {
    return Status::Error(StatusKind::kInvalidArgument, quoted + " is not a day of the calendar");
  }
  return y * 10000 + m * 100 + d;
}

StatusOr<int> DailyBarOfDate(const TradingCalendar& calendar, int32_t date) {
  int before = 0, after = 0;
  for (int k = 1; k <= formats::kCalendarDates; ++k) {
    const int32_t d = calendar.yyyymmdd[k];
    if (d == date) return k;
    if (d < date && (before == 0 || d > calendar.yyyymmdd[before])) before = k;
    if (d > date && (after == 0 || d < calendar.yyyymmdd[after])) after = k;
  }
  const auto named = [&calendar](int bar) {
    return std::to_string(calendar.yyyymmdd[bar]) + " (bar " + std::to_string(bar) + ")";
  };
  std::string message = std::to_string(date) + " is not a date of the daily calendar";
  if (before != 0 && after != 0) {
    message += "; the nearest are " + named(before) + " and " + named(after);
  } else if (before != 0 || after != 0) {
    message += "; the nearest is " + named(before != 0 ? before : after);
  }
  return Status::Error(StatusKind::kNotFound, message);
}

StatusOr<int> DailyBarOfDateText(const TradingCalendar& calendar, std::string_view text) {
  auto date = ParseDateText(text);
  if (!date.ok()) return date.status();
  return DailyBarOfDate(calendar, *date);
}

StatusOr<std::array<float, 301>> ParseCalendarFile(std::string_view bytes,
                                                   const std::filesystem::path& file) {
  std::array<float, 301> dates{};
  CsvReader reader(bytes);
  for (int k = 1; k <= formats::kCalendarDates; ++k) {
    auto item = reader.Next();
    if (!item) {
      return Status::Error(StatusKind::kBadContent,
                           "calendar file " + QuotePath(file) + " holds " +
                               Counted(k - 1, "date", "dates") + "; 300 are needed",
                           file);
    }
    const auto at_line = [&] {
      return "calendar file " + QuotePath(file) + ", line " + std::to_string(item->line) + ": " +
             QuoteCp932(item->text);
    };
    auto value = ParseFloat(item->text);
    if (!value) return Status::Error(StatusKind::kBadContent, at_line() + " is not a number", file);
    // Dates far outside the calendar's years would overflow the date arithmetic of a run.
    if (!SaneCalendarDate(*value)) {
      return Status::Error(StatusKind::kBadContent,
                           at_line() + " is not a date of the years 1900 to 2199 (YYMMDD)", file);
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

StatusOr<std::array<float, 301>> ReadPeriodCalendar(const DataDir& dir, int period) {
  return ReadCalendarFile(dir, CalendarFileName(period));
}

Status LoadReferenceSeries(const DataDir& dir, int period, PriceSeries& series,
                           std::string* warning) {
  // The reference index's file may be missing: it then reads as zeros and selects no date. One
  // that is there but cannot be read, or ends inside a bar, would select a wrong date.
  SeriesLoadNotes notes;
  const Status reference = LoadPriceSeries(dir, period, formats::kReferenceCode, series, &notes);
  if (!reference.ok()) {
    return reference.WithMessage("the series of the reference index 1001 cannot be read: " +
                                 reference.message());
  }
  if (!notes.truncated.empty()) {
    return Status::Error(StatusKind::kBadContent,
                         "the series of the reference index 1001 decides the screening date and " +
                             notes.truncated +
                             "; import the data again, or put the whole file back",
                         dir.root() / SeriesFilePath(period, formats::kReferenceCode));
  }
  if (warning) *warning = notes.short_file;
  return Status();
}

StatusOr<CalendarLoad> ReadCalendars(const DataDir& dir, int period, int reference_last_bar) {
  auto dates = ReadCalendarFile(dir, CalendarFileName(period));
  if (!dates.ok()) return dates.status();
  auto weeks = ReadCalendarFile(dir, formats::kWeekDatesFile);
  if (!weeks.ok()) return weeks.status();
  return MakeCalendarLoad(*dates, *weeks, reference_last_bar);
}

StatusOr<CalendarLoad> LoadTradingCalendar(const DataDir& dir, int period, PriceSeries& series) {
  if (Status reference = LoadReferenceSeries(dir, period, series, nullptr); !reference.ok()) {
    return reference;
  }
  return ReadCalendars(dir, period, series.last_bar());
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
