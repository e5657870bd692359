#include "importer/price_csv.h"

#include <cmath>
#include <limits>
#include <map>

#include "base/blank_text.h"
#include "base/cp932.h"
#include "base/csv_reader.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (c >= 0x80) {
      if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
      } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
      } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
      } else {
        return false;
      }
      if (i + length > text.size()) return false;
      for (size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
      }
    }
    i += length;
  }
  return true;
}

// The columns of a price file, by position; -1 when absent.
struct Columns {
  int date = -1, code = -1, open = -1, high = -1, low = -1, close = -1, volume = -1;
  int split = -1;
  enum class SplitKind { kNone, kFactor, kPercent, kRatio } split_kind = SplitKind::kNone;
  int needed = 0;  // one more than the highest position read
};

// Reads a number, allowing thousands separators (possible only in quoted items).
template <class T>
std::optional<T> Number(std::string_view text) {
  if (text.find(',') == std::string_view::npos) {
    if constexpr (std::is_same_v<T, float>) {
      return ParseFloat(text);
    } else {
      return ParseDouble(text);
    }
  }
  std::string plain;
  for (char c : text) {
    if (c != ',') plain += c;
  }
  return Number<T>(plain);
}

bool IsBlankText(std::string_view text) {
  for (char c : text) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

// Per code, the last good date of the file and the direction its dates go.
struct FileOrder {
  std::vector<int32_t> last_day = std::vector<int32_t>(kLastImportCode + 1, 0);
  std::vector<int8_t> direction = std::vector<int8_t>(kLastImportCode + 1, 0);
  std::vector<bool> seen = std::vector<bool>(kLastImportCode + 1, false);
};

}  // namespace

const char* RowProblemName(RowProblem problem) {
  switch (problem) {
    case RowProblem::kBadNumber:
      return "not a number";
    case RowProblem::kBadDate:
      return "not a date";
    case RowProblem::kDateOutOfRange:
      return "date out of range";
    case RowProblem::kPriceNotAboveZero:
      return "price not above 0";
    case RowProblem::kHighBelowLow:
      return "high below low";
    case RowProblem::kNegativeVolume:
      return "negative volume";
    case RowProblem::kBadSplit:
      return "split out of range";
    case RowProblem::kDuplicateDate:
      return "duplicate date";
    case RowProblem::kDateOutOfOrder:
      return "date out of order";
  }
  return "";
}

std::string TextAsUtf8(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (IsUtf8(bytes)) return std::string(bytes);
  return DecodeCp932(bytes);
}

std::string ColumnKey(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-') continue;
    key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

std::optional<int> ParseImportDate(std::string_view text) {
  text = TrimBlanks(text);
  // A time after the date is passed over.
  if (const size_t cut = text.find_first_of(" T"); cut != std::string_view::npos) {
    text = text.substr(0, cut);
  }
  int year = 0, month = 0, day = 0;
  auto digits = [](std::string_view t, int& value) {
    if (t.empty() || t.size() > 4) return false;
    value = 0;
    for (char c : t) {
      if (!IsDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    return true;
  };
  const size_t first = text.find_first_of("-/");
  if (first == std::string_view::npos) {
    if (text.size() != 8 || !digits(text.substr(0, 4), year) || !digits(text.substr(4, 2), month) ||
        !digits(text.substr(6, 2), day)) {
      return std::nullopt;
    }
  } else {
    const char separator = text[first];
    const size_t second = text.find(separator, first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    const std::string_view y = text.substr(0, first);
    const std::string_view m = text.substr(first + 1, second - first - 1);
    const std::string_view d = text.substr(second + 1);
    if (y.size() != 4 || m.size() > 2 || d.size() > 2 || !digits(y, year) || !digits(m, month) ||
        !digits(d, day)) {
      return std::nullopt;
    }
  }
  if (!IsCivilDate(year, month, day)) return std::nullopt;
  return DaysFromCivil(year, month, day);
}

int ParseImportCode(std::string_view text) {
  text = TrimBlanks(text);
  if (const size_t dot = text.find('.'); dot != std::string_view::npos) {
    const std::string_view suffix = text.substr(dot + 1);
    if (suffix.empty()) return 0;
    for (char c : suffix) {
      if (!IsAsciiLetter(c)) return 0;
    }
    text = text.substr(0, dot);
  }
  if (text.size() == 5 && text[4] == '0') text = text.substr(0, 4);
  if (text.size() != 4) return 0;
  int code = 0;
  for (char c : text) {
    if (!IsDigit(c)) return 0;
    code = code * 10 + (c - '0');
  }
  return code >= kFirstImportCode && code <= kLastImportCode ? code : 0;
}

int CodeOfFileName(std::string_view file_name, std::string* code_text) {
  if (file_name.size() < 4) return 0;
  const std::string extension = ColumnKey(file_name.substr(file_name.size() - 4));
  if (extension != ".csv") return 0;
  const std::string_view stem = file_name.substr(0, file_name.size() - 4);
  const std::string_view code = stem.substr(0, stem.find('.'));
  if (code_text) *code_text = std::string(code);
  if (code.size() != stem.size()) {
    for (char c : stem.substr(code.size() + 1)) {
      if (!IsAsciiLetter(c)) return 0;
    }
  }
  if (code.size() != 4) return 0;
  return ParseImportCode(code);
}

StatusOr<PriceFileResult> ReadPriceFile(std::string_view bytes, const PriceFileOptions& options,
                                        const PriceFileCallbacks& callbacks, PriceRows& rows) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  CsvReader reader(bytes);
  std::vector<std::string_view> items;
  const std::string& file = options.name;
  if (!reader.NextRow(items)) {
    return Status::Error(QuotePath(file) +
                         ": the file is empty; a header line naming the columns " +
                         "Date, Open, High, Low, Close and Volume is needed");
  }
  // The header.
  Columns columns;
  std::string found;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string name = IsUtf8(items[i]) ? std::string(items[i]) : DecodeCp932(items[i]);
    if (!found.empty()) found += ", ";
    found += EscapeText(name);
    const std::string key = ColumnKey(name);
    const int at = static_cast<int>(i);
    auto take = [&](int& column) {
      if (column < 0) column = at;
    };
    if (key == "date" || key == "日付") {
      take(columns.date);
    } else if (key == "code" || key == "コード" || key == "銘柄コード") {
      take(columns.code);
    } else if (key == "open" || key == "始値") {
      take(columns.open);
    } else if (key == "high" || key == "高値") {
      take(columns.high);
    } else if (key == "low" || key == "安値") {
      take(columns.low);
    } else if (key == "close" || key == "終値") {
      take(columns.close);
    } else if (key == "volume" || key == "出来高") {
      take(columns.volume);
    } else if (key == "adjustmentfactor" || key == "split" || key == "stocksplits") {
      if (columns.split >= 0) {
        return Status::Error(QuotePath(file) + ": more than one split column (" + found +
                             "); keep one of AdjustmentFactor, Split and Stock Splits");
      }
      columns.split = at;
      columns.split_kind = key == "adjustmentfactor" ? Columns::SplitKind::kFactor
                           : key == "split"          ? Columns::SplitKind::kPercent
                                                     : Columns::SplitKind::kRatio;
    }
  }
  std::string missing;
  for (const auto& [column, name] : {std::pair{columns.date, "Date"},
                                     {columns.open, "Open"},
                                     {columns.high, "High"},
                                     {columns.low, "Low"},
                                     {columns.close, "Close"},
                                     {columns.volume, "Volume"}}) {
    if (column < 0) missing += std::string(missing.empty() ? "" : ", ") + name;
  }
  if (!missing.empty()) {
    return Status::Error(QuotePath(file) + " line " + std::to_string(reader.row_line()) +
                         ": no column " + missing + " in the header (found: " + found +
                         "); the first line must name the columns");
  }
  if (columns.code < 0 && options.file_code == 0) {
    return Status::Error(QuotePath(file) +
                         ": no Code column, and the file name is not a code (such as "
                         "7203.csv); name the file by its code or add a Code column");
  }
  for (int c : {columns.date, columns.code, columns.open, columns.high, columns.low, columns.close,
                columns.volume, columns.split}) {
    columns.needed = std::max(columns.needed, c + 1);
  }
  const bool code_from_column = columns.code >= 0 && !options.force_code;

  PriceFileResult result;
  FileOrder order;
  std::vector<int> touched;
  std::map<std::string, int64_t> unstorable;
  size_t next_progress = size_t{1} << 22;
  int line = 0;
  // Reports a bad row; false when reading is to stop.
  auto bad = [&](RowProblem problem, const std::string& what) {
    BadRow row{problem, file, line,
               QuotePath(file) + " line " + std::to_string(line) + ": " + what};
    if (callbacks.bad_row && !callbacks.bad_row(row)) {
      result.stopped = true;
      return false;
    }
    return true;
  };
  auto item = [&](int column) -> std::string_view {
    return column >= 0 && static_cast<size_t>(column) < items.size() ? items[column]
                                                                     : std::string_view();
  };

  while (reader.NextRow(items)) {
    line = reader.row_line();
    if (callbacks.progress && reader.position() >= next_progress) {
      callbacks.progress(reader.position());
      next_progress = reader.position() + (size_t{1} << 22);
    }
    bool blank = true;
    for (std::string_view text : items) blank = blank && IsBlankText(text);
    if (blank) continue;
    ++result.rows;

    int code = options.file_code;
    if (code_from_column) {
      const std::string_view text = item(columns.code);
      if (IsBlankText(text)) {
        if (!bad(RowProblem::kBadNumber, "the code is empty")) break;
        continue;
      }
      code = ParseImportCode(text);
      if (code == 0) {
        ++unstorable[std::string(text)];
        ++result.unstorable;
        continue;
      }
    }

    const std::string_view date_text = item(columns.date);
    const std::optional<int> day = ParseImportDate(date_text);
    if (!day) {
      if (!bad(RowProblem::kBadDate, "the date " + QuoteText(date_text) +
                                         " is not a date written YYYYMMDD, YYYY-MM-DD or "
                                         "YYYY/MM/DD")) {
        break;
      }
      continue;
    }
    const int yyyymmdd = Yyyymmdd(*day);
    if (yyyymmdd < kFirstImportDate || yyyymmdd > kLastImportDate) {
      if (!bad(RowProblem::kDateOutOfRange,
               "the date " + QuoteText(date_text) +
                   " lies outside 1980-01-01 to 2079-12-31, the dates the calendar files hold")) {
        break;
      }
      continue;
    }

    const std::string_view price_texts[] = {item(columns.open), item(columns.high),
                                            item(columns.low), item(columns.close)};
    static constexpr const char* kPriceNames[] = {"open", "high", "low", "close"};
    const std::string_view volume_text = item(columns.volume);
    bool no_prices = true;
    for (std::string_view text : price_texts) no_prices = no_prices && IsBlankText(text);
    if (no_prices) {
      const std::optional<double> volume = Number<double>(volume_text);
      if (IsBlankText(volume_text) || (volume && *volume == 0)) {
        ++result.no_trade;
        continue;
      }
    }

    SeriesBar bar;
    float* prices[] = {&bar.open, &bar.high, &bar.low, &bar.close};
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) {
      const std::optional<float> value = Number<float>(price_texts[k]);
      if (value && *value > 0) {
        *prices[k] = *value;
        continue;
      }
      ok = false;
      const std::string what =
          std::string("the ") + kPriceNames[k] + " " + QuoteText(price_texts[k]);
      if (!value) {
        bad(RowProblem::kBadNumber,
            what + (IsBlankText(price_texts[k]) ? " is empty" : " is not a number"));
      } else {
        bad(RowProblem::kPriceNotAboveZero, what + " is not above 0");
      }
    }
    if (result.stopped) break;
    if (!ok) continue;
    if (bar.high < bar.low) {
      if (!bad(RowProblem::kHighBelowLow, "the high " + QuoteText(price_texts[1]) +
                                              " is below the low " + QuoteText(price_texts[2]))) {
        break;
      }
      continue;
    }
    {
      const std::optional<double> volume = Number<double>(volume_text);
      if (!volume) {
        if (!bad(RowProblem::kBadNumber,
                 "the volume " + QuoteText(volume_text) +
                     (IsBlankText(volume_text) ? " is empty" : " is not a number"))) {
          break;
        }
        continue;
      }
      if (*volume < 0) {
        if (!bad(RowProblem::kNegativeVolume,
                 "the volume " + QuoteText(volume_text) + " is below 0")) {
          break;
        }
        continue;
      }
      bar.volume = *volume == 0 ? 0.0 : *volume;  // -0 is stored as 0
    }
    if (columns.split >= 0 && !IsBlankText(item(columns.split))) {
      const std::string_view text = item(columns.split);
      const std::optional<double> value = Number<double>(text);
      double pct = 0;
      bool valid = value.has_value();
      if (valid) {
        switch (columns.split_kind) {
          case Columns::SplitKind::kFactor:
            valid = *value > 0;
            pct = valid ? std::round(100.0 / *value - 100.0) : 0;
            break;
          case Columns::SplitKind::kPercent:
            valid = *value == std::trunc(*value);
            pct = *value;
            break;
          default:
            valid = *value >= 0;
            pct = *value == 0 ? 0 : std::round(100.0 * *value - 100.0);
            break;
        }
      }
      valid = valid && pct > -100 && pct <= std::numeric_limits<int16_t>::max();
      if (!valid) {
        if (!bad(value ? RowProblem::kBadSplit : RowProblem::kBadNumber,
                 "the split " + QuoteText(text) +
                     (value ? " is not a split the series files can hold (a percentage above "
                              "-100 and up to 32767)"
                            : " is not a number"))) {
          break;
        }
        continue;
      }
      bar.split = static_cast<int16_t>(pct);
    }

    // The order of the code's dates in this file.
    {
      const size_t c = static_cast<size_t>(code);
      if (order.seen[c]) {
        const int32_t last = order.last_day[c];
        if (*day == last) {
          if (!bad(RowProblem::kDuplicateDate, "a second row for code " + std::to_string(code) +
                                                   " on " + std::to_string(yyyymmdd))) {
            break;
          }
          continue;
        }
        const int8_t direction = *day > last ? 1 : -1;
        if (order.direction[c] == 0) {
          order.direction[c] = direction;
        } else if (direction != order.direction[c]) {
          if (!bad(RowProblem::kDateOutOfOrder,
                   "the date " + std::to_string(yyyymmdd) + " of code " + std::to_string(code) +
                       " is out of order: the rows before it " +
                       (order.direction[c] > 0 ? "rise to " : "fall to ") +
                       std::to_string(Yyyymmdd(last)))) {
            break;
          }
          continue;
        }
      } else {
        order.seen[c] = true;
        touched.push_back(code);
      }
      order.last_day[c] = *day;
    }
    rows.by_code[static_cast<size_t>(code)].push_back(
        PriceRow{*day, options.source, static_cast<uint32_t>(line), bar});
    ++result.stored;
    if (bar.split != 0) ++result.splits;
  }
  if (callbacks.unstorable_code) {
    for (const auto& [code, count] : unstorable) callbacks.unstorable_code(code, count);
  }
  if (callbacks.progress) callbacks.progress(bytes.size());
  return result;
}

}  // namespace korvane
