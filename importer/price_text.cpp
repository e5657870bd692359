#include "importer/price_text.h"

#include <array>

#include "base/cp932.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// Up to four digits as a number; false when `text` is empty, longer or holds another character.
bool Digits(std::string_view text, int& value) {
  if (text.empty() || text.size() > 4) return false;
  value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The plain decimal text of a number written with a K, M or B suffix: the point moved right by
// 3, 6 or 9 places. Empty when the mantissa is not plain decimal digits with at most one point.
std::string WithoutSuffix(std::string_view mantissa, int places) {
  std::string sign;
  if (!mantissa.empty() && (mantissa.front() == '-' || mantissa.front() == '+')) {
    sign = mantissa.front() == '-' ? "-" : "";
    mantissa.remove_prefix(1);
  }
  const size_t point = mantissa.find('.');
  std::string whole(mantissa.substr(0, point));
  std::string fraction(point == std::string_view::npos ? "" : mantissa.substr(point + 1));
  if (whole.empty() && fraction.empty()) return "";
  for (char c : whole + fraction) {
    if (!IsDigit(c)) return "";
  }
  while (fraction.size() < static_cast<size_t>(places)) fraction += '0';
  whole += fraction.substr(0, static_cast<size_t>(places));
  fraction.erase(0, static_cast<size_t>(places));
  return sign + (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
}

// The text of a number with separators and a suffix resolved; empty when it cannot be one.
std::string PlainNumberText(std::string_view text) {
  text = Trimmed(text);
  std::string plain;
  plain.reserve(text.size());
  for (char c : text) {
    if (c != ',') plain += c;
  }
  if (plain.empty()) return plain;
  int places = 0;
  switch (plain.back()) {
    case 'K':
    case 'k':
      places = 3;
      break;
    case 'M':
    case 'm':
      places = 6;
      break;
    case 'B':
    case 'b':
      places = 9;
      break;
    default:
      return plain;
  }
  plain.pop_back();
  return WithoutSuffix(plain, places);
}

// "Dec 24, 2024": an English month name (or its first three letters), the day and the year.
std::optional<int> ParseNamedMonthDate(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  const size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank < 3) return std::nullopt;
  int month = 0;
  for (size_t m = 0; m < kMonths.size(); ++m) {
    if (EqualsIgnoringCase(text.substr(0, 3), kMonths[m])) month = static_cast<int>(m) + 1;
  }
  for (char c : text.substr(0, blank)) {
    if (!IsAsciiLetter(c)) return std::nullopt;
  }
  std::string_view rest = Trimmed(text.substr(blank + 1));
  const size_t comma = rest.find(',');
  if (month == 0 || comma == std::string_view::npos) return std::nullopt;
  int day = 0, year = 0;
  const std::string_view year_text = Trimmed(rest.substr(comma + 1));
  if (!Digits(Trimmed(rest.substr(0, comma)), day) || year_text.size() != 4 ||
      !Digits(year_text, year) || !IsCivilDate(year, month, day)) {
    return std::nullopt;
  }
  return DaysFromCivil(year, month, day);
}

// "2024年12月24日".
std::optional<int> ParseJapaneseDate(std::string_view text) {
  static constexpr std::string_view kYear = "年", kMonth = "月", kDay = "日";
  const size_t y = text.find(kYear);
  const size_t m = text.find(kMonth);
  if (y == std::string_view::npos || m == std::string_view::npos || m < y) return std::nullopt;
  const std::string_view day_part = text.substr(m + kMonth.size());
  if (!day_part.ends_with(kDay)) return std::nullopt;
  int year = 0, month = 0, day = 0;
  if (y != 4 || !Digits(text.substr(0, y), year) ||
      !Digits(text.substr(y + kYear.size(), m - y - kYear.size()), month) ||
      !Digits(day_part.substr(0, day_part.size() - kDay.size()), day) || month > 99 || day > 99 ||
      !IsCivilDate(year, month, day)) {
    return std::nullopt;
  }
  return DaysFromCivil(year, month, day);
}

// The three numbers of a date written with two separators, and which one separated them.
struct SeparatedDate {
  std::string_view first, second, third;
  char separator = 0;
};

std::optional<SeparatedDate> SplitDate(std::string_view text) {
  const size_t first = text.find_first_of("-/.");
  if (first == std::string_view::npos) return std::nullopt;
  const char separator = text[first];
  const size_t second = text.find(separator, first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return SeparatedDate{text.substr(0, first), text.substr(first + 1, second - first - 1),
                       text.substr(second + 1), separator};
}

std::optional<int> CivilDay(int year, int month, int day) {
  if (!IsCivilDate(year, month, day)) return std::nullopt;
  return DaysFromCivil(year, month, day);
}

// True when PlainNumberText would give `text` unchanged: no blanks, separators or suffix, as
// nearly every number of a price file is written. Such text is read in place, without a copy.
bool IsPlainNumberText(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c == ',' || c == ' ' || c == '\t') return false;
  }
  switch (text.back()) {
    case 'K':
    case 'k':
    case 'M':
    case 'm':
    case 'B':
    case 'b':
      return false;
    default:
      return true;
  }
}

}  // namespace

bool IsEmptyCell(std::string_view text) {
  if (!text.empty() && IsDigit(text.front())) return false;  // a number, as most cells are
  text = Trimmed(text);
  return text.empty() || text == "-" || EqualsIgnoringCase(text, "null") ||
         EqualsIgnoringCase(text, "nan");
}

std::optional<double> ParseCellDouble(std::string_view text) {
  if (IsPlainNumberText(text)) return ParseDouble(text);
  const std::string plain = PlainNumberText(text);
  if (plain.empty()) return std::nullopt;
  return ParseDouble(plain);
}

std::optional<float> ParseCellFloat(std::string_view text) {
  if (IsPlainNumberText(text)) return ParseFloat(text);
  const std::string plain = PlainNumberText(text);
  if (plain.empty()) return std::nullopt;
  return ParseFloat(plain);
}

std::optional<int> ParseImportDate(std::string_view text, DateOrder order) {
  text = Trimmed(text);
  if (!text.empty() && IsAsciiLetter(text.front())) return ParseNamedMonthDate(text);
  // A time after the date is passed over.
  if (const size_t cut = text.find_first_of(" T"); cut != std::string_view::npos) {
    text = text.substr(0, cut);
  }
  if (text.find("年") != std::string_view::npos) return ParseJapaneseDate(text);
  int year = 0, month = 0, day = 0;
  const std::optional<SeparatedDate> parts = SplitDate(text);
  if (!parts) {
    if (text.size() != 8 || !Digits(text.substr(0, 4), year) || !Digits(text.substr(4, 2), month) ||
        !Digits(text.substr(6, 2), day)) {
      return std::nullopt;
    }
    return CivilDay(year, month, day);
  }
  int a = 0, b = 0, c = 0;
  if (parts->first.size() > 4 || parts->second.size() > 2 || parts->third.size() > 4 ||
      !Digits(parts->first, a) || !Digits(parts->second, b) || !Digits(parts->third, c)) {
    return std::nullopt;
  }
  if (parts->first.size() == 4 && parts->third.size() <= 2) return CivilDay(a, b, c);
  if (parts->separator == '/' && parts->first.size() <= 2 && parts->third.size() == 2) {
    // NN/NN/NN: a two-digit year, 80 to 99 in the 1900s.
    auto year = [](int yy) { return yy + (yy >= 80 ? 1900 : 2000); };
    if (order == DateOrder::kDayFirst) return CivilDay(year(c), b, a);
    if (order == DateOrder::kMonthFirst) return CivilDay(year(c), a, b);
    if (parts->first.size() != 2) return std::nullopt;
    return CivilDay(year(a), b, c);
  }
  if (parts->first.size() > 2 || parts->third.size() != 4) return std::nullopt;
  // The year last: DD.MM.YYYY, or NN/NN/YYYY in the file's order.
  if (parts->separator == '.' || order == DateOrder::kDayFirst) return CivilDay(c, b, a);
  return CivilDay(c, a, b);
}

bool HasTwoDigitYearDate(std::string_view text) {
  text = Trimmed(text);
  if (const size_t cut = text.find_first_of(" T"); cut != std::string_view::npos) {
    text = text.substr(0, cut);
  }
  const std::optional<SeparatedDate> parts = SplitDate(text);
  int value = 0;
  return parts && parts->separator == '/' && parts->first.size() <= 2 &&
         parts->second.size() <= 2 && parts->third.size() == 2 && Digits(parts->first, value) &&
         Digits(parts->second, value) && Digits(parts->third, value);
}

DateOrder DateOrderOf(std::string_view text) {
  if (!HasYearLastDate(text)) return DateOrder::kUnknown;
  const std::optional<SeparatedDate> parts = SplitDate(Trimmed(text));
  int a = 0, b = 0;
  Digits(parts->first, a);
  Digits(parts->second, b);
  if (a > 12 && b <= 12) return DateOrder::kDayFirst;
  if (b > 12 && a <= 12) return DateOrder::kMonthFirst;
  return DateOrder::kUnknown;
}

bool HasYearLastDate(std::string_view text) {
  text = Trimmed(text);
  if (const size_t cut = text.find_first_of(" T"); cut != std::string_view::npos) {
    text = text.substr(0, cut);
  }
  const std::optional<SeparatedDate> parts = SplitDate(text);
  int value = 0;
  return parts && parts->separator != '.' && parts->first.size() <= 2 &&
         parts->second.size() <= 2 && parts->third.size() == 4 && Digits(parts->first, value) &&
         Digits(parts->second, value) && Digits(parts->third, value);
}

int ParseImportCode(std::string_view text) {
  text = Trimmed(text);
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
  if (extension != ".csv" && extension != ".txt") return 0;
  const std::string_view stem = file_name.substr(0, file_name.size() - 4);
  const size_t end = stem.find_first_of("._- (");
  const std::string_view code = stem.substr(0, end);
  if (code_text) *code_text = std::string(code);
  if (end != std::string_view::npos && stem[end] == '.') {
    // A market suffix ("7203.T", "7203.jp"), up to the next separator.
    const std::string_view rest = stem.substr(end + 1);
    const std::string_view suffix = rest.substr(0, rest.find_first_of("._- ("));
    if (suffix.empty()) return 0;
    for (char c : suffix) {
      if (!IsAsciiLetter(c)) return 0;
    }
  }
  if (code.size() != 4) return 0;
  return ParseImportCode(code);
}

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

std::string TextAsUtf8(std::string_view bytes) {
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  if (IsUtf8(bytes)) return std::string(bytes);
  return DecodeCp932(bytes);
}

std::string ColumnKey(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  for (char c : name) {
    if (c == ' ' || c == '\t' || c == '_' || c == '-') continue;
    key += Lower(c);
  }
  return key;
}

std::string QuoteItem(std::string_view item) {
  return IsUtf8(item) ? QuoteText(item) : QuoteCp932(item);
}

}  // namespace korvane
