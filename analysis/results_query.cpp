/*
 * Parses filter expressions and sort orders typed by a person and applies them to the string rows
 * of a results file. ParseRowFilter splits an expression at commas outside quotes, and
 * ParseCondition reads each part into a RowCondition holding the column, the comparison, the value
 * and, for numeric comparisons, the parsed number. RowFilter::Matches requires every condition to
 * hold through Holds, while ParseRowOrder and SortRows reorder rows by one column. Columns resolve
 * through FindResultsColumn by 1-based number or folded title, and signs are read in ASCII,
 * full-width and mathematical forms.
 */
#include "analysis/results_query.h"

#include <algorithm>

#include "analysis/results_export.h"
#include "base/blank_text.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "base/text_fold.h"
#include "screening/result_table.h"

namespace korvane {
namespace {

// One UTF-8 character at `at`: its code point and its length in bytes. A byte that does not start
// a well-formed character counts as one character of its own value.
struct Character {
  char32_t code = 0;
  size_t length = 1;
};

// `at` must be below s.size(). Example "＜", bytes EF BC 9C: the lead gives length 3 and 0xEF &
// 0x0F = 0xF, then each continuation adds six bits, (0xF<<6)|0x3C = 0x3FC and (0x3FC<<6)|0x1C =
// 0xFF1C, which SignOf maps to '<'.
Character CharacterAt(std::string_view s, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(at);
  const size_t length = lead >= 0xF0 && lead < 0xF8   ? 4
                        : lead >= 0xE0 && lead < 0xF0 ? 3
                        : lead >= 0xC0 && lead < 0xE0 ? 2
                                                      : 1;
  // A sequence that would run past the end is returned as its single lead byte rather than read
  // beyond the text.
  if (length == 1 || at + length > s.size()) return {lead, 1};
  // 0x7F >> length keeps the payload bits of the lead: 5 for a 2-byte, 4 for a 3-byte, 3 for a
  // 4-byte character.
  char32_t code = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) return {lead, 1};
    code = (code << 6) | (byte(at + k) & 0x3F);
  }
  return {code, length};
}

// Texts and titles compare as a person reads them: full-width and half-width forms alike, letters
// without regard to case.
std::string Folded(std::string_view text) { return FoldForMatching(text); }

// The comparison sign a character stands for: '<', '>', '=', '!', '~', or 'L' (<=), 'G' (>=),
// 'N' (!=) for the one-character forms; 0 for any other character.
char SignOf(char32_t code) {
  switch (code) {
    case '<':
    case 0xFF1C:
      return '<';
    case '>':
    case 0xFF1E:
      return '>';
    case '=':
    case 0xFF1D:
      return '=';
    case '!':
    case 0xFF01:
      return '!';
    case '~':
    case 0xFF5E:
    case 0x301C:  // the wave dash of Japanese input methods
      return '~';
    case 0x2264:
    case 0x2266:
      return 'L';
    case 0x2265:
    case 0x2267:
      return 'G';
    case 0x2260:
      return 'N';
    default:
      return 0;
  }
}

// `length` is set even when the character is not a comma, so the caller steps over a multi-byte
// character whole.
bool IsSeparator(std::string_view text, size_t at, size_t& length) {
  const Character c = CharacterAt(text, at);
  length = c.length;
  return c.code == ',' || c.code == 0xFF0C;
}

// The conditions of an expression: split at the commas outside double quotes.
std::vector<std::string_view> SplitConditions(std::string_view expression) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  bool in_quotes = false;
  for (size_t at = 0; at < expression.size();) {
    size_t length = 1;
    // A quote is tested as a byte, since 0x22 never occurs inside a multi-byte UTF-8 character.
    // Example: 終値>1000,銘柄名~"a,b" splits into two parts, the quoted comma staying in the second.
    if (expression[at] == '"') {
      in_quotes = !in_quotes;
    } else if (!in_quotes && IsSeparator(expression, at, length)) {
      parts.push_back(expression.substr(start, at - start));
      start = at + length;
    }
    at += length;
  }
  // The text after the last comma is always added, so a trailing comma yields an empty last part,
  // which ParseRowFilter reports.
  parts.push_back(expression.substr(start));
  return parts;
}

constexpr const char* kComparisons =
    "<, <=, >, >=, =, != (numbers), =, != (texts), ~ (contains) or !~ (does not contain)";

// Reads one condition; a message names the condition when `named`.
StatusOr<RowCondition> ParseCondition(std::string_view text, bool named) {
  const std::string name = named ? "in " + QuoteText(TrimBlanks(text)) + ": " : "";
  const auto fail = [&name](const std::string& what) {
    return Status::Error(StatusKind::kInvalidArgument, name + what);
  };
  size_t at = 0;
  char sign = 0;
  size_t sign_length = 0;
  // A quote met before any sign ends the search with sign still 0, so a sign inside a quoted value
  // is never taken as the comparison.
  for (; at < text.size(); at += CharacterAt(text, at).length) {
    const Character c = CharacterAt(text, at);
    if (text[at] == '"') break;
    sign = SignOf(c.code);
    if (sign != 0) {
      sign_length = c.length;
      break;
    }
  }
  if (sign == 0) {
    return fail("no comparison; write a column, then " + std::string(kComparisons) +
                ", then a value");
  }
  const std::string_view column_text = TrimBlanks(text.substr(0, at));
  std::string_view rest = text.substr(at + sign_length);
  char second = 0;
  // A second sign joins the first only as <=, >=, !=, == or !~; any other, such as the '~' of
  // "<~", stays in `rest` as the start of the value.
  if (!rest.empty()) {
    const Character next = CharacterAt(rest, 0);
    second = SignOf(next.code);
    if ((second == '=' && (sign == '<' || sign == '>' || sign == '!' || sign == '=')) ||
        (second == '~' && sign == '!')) {
      rest.remove_prefix(next.length);
    } else {
      second = 0;
    }
  }
  RowCondition condition;
  if (sign == '<') {
    condition.comparison = second ? Comparison::kLessOrEqual : Comparison::kLess;
  } else if (sign == '>') {
    condition.comparison = second ? Comparison::kGreaterOrEqual : Comparison::kGreater;
  } else if (sign == 'L') {
    condition.comparison = Comparison::kLessOrEqual;
  } else if (sign == 'G') {
    condition.comparison = Comparison::kGreaterOrEqual;
  } else if (sign == '=') {
    condition.comparison = Comparison::kEqual;
  } else if (sign == 'N' || (sign == '!' && second == '=')) {
    condition.comparison = Comparison::kNotEqual;
  } else if (sign == '~') {
    condition.comparison = Comparison::kContains;
  } else if (sign == '!' && second == '~') {
    condition.comparison = Comparison::kNotContains;
  } else {
    // Reached only by a '!' followed by neither '=' nor '~'. The comparison is settled before the
    // column is looked up, so a bad sign is reported first.
    return fail("\"!\" stands alone; write != (not equal) or !~ (does not contain)");
  }

  if (column_text.empty()) return fail("no column before the comparison");
  const std::optional<int> column = FindResultsColumn(column_text);
  if (!column) {
    return fail("no column " + QuoteText(column_text) + "; the columns are " + ResultsColumnList() +
                ", or their numbers 1 to 14");
  }
  condition.column = *column;

  std::string_view value = TrimBlanks(rest);
  if (!value.empty() && value.front() == '"') {
    // A doubled quote inside the quotes stands for one quote, so "a""b" reads as a"b.
    size_t k = 1;
    for (;; ++k) {
      if (k >= value.size()) return fail("the quote of the value is not closed");
      if (value[k] != '"') {
        condition.value += value[k];
      } else if (k + 1 < value.size() && value[k + 1] == '"') {
        condition.value += '"';
        ++k;
      } else {
        break;
      }
    }
    if (!TrimBlanks(value.substr(k + 1)).empty()) {
      return fail("the value goes on after its closing quote");
    }
  } else {
    condition.value = std::string(value);
  }

  const std::string title(ResultsColumnTitle(condition.column));
  const bool by_text = condition.comparison == Comparison::kContains ||
                       condition.comparison == Comparison::kNotContains;
  // Text columns allow only equality and containment. On numeric columns ~ and !~ keep the value
  // as text; any other comparison needs the folded value to parse as a number, kept for Holds.
  if (IsTextColumn(condition.column)) {
    const bool by_size = !by_text && condition.comparison != Comparison::kEqual &&
                         condition.comparison != Comparison::kNotEqual;
    if (by_size) return fail(title + " holds text: compare it with =, !=, ~ or !~");
  } else if (!by_text) {
    const std::optional<double> number = ParseDouble(Folded(condition.value));
    if (!number) {
      return fail(condition.value.empty() ? "no value after the comparison"
                                          : QuoteText(condition.value) + " is not a number (" +
                                                title + " holds numbers)");
    }
    condition.number = *number;
  }
  // Containment values are folded once here, so Holds folds only the cell; for = and != on a text
  // column Holds folds both sides.
  if (by_text) condition.value = Folded(condition.value);
  return condition;
}

bool Holds(const RowCondition& condition, const std::string& cell) {
  switch (condition.comparison) {
    case Comparison::kContains:
      return Folded(cell).find(condition.value) != std::string::npos;
    case Comparison::kNotContains:
      return Folded(cell).find(condition.value) == std::string::npos;
    default:
      break;
  }
  if (IsTextColumn(condition.column)) {
    const bool equal = Folded(cell) == Folded(condition.value);
    return condition.comparison == Comparison::kEqual ? equal : !equal;
  }
  const std::optional<double> number = ResultsNumber(cell);
  // A cell ResultsNumber cannot read fails every numeric comparison, != included.
  if (!number) return false;
  const double x = *number, y = condition.number;
  switch (condition.comparison) {
    case Comparison::kLess:
      return x < y;
    case Comparison::kLessOrEqual:
      return x <= y;
    case Comparison::kGreater:
      return x > y;
    case Comparison::kGreaterOrEqual:
      return x >= y;
    case Comparison::kEqual:
      return x == y;
    case Comparison::kNotEqual:
      return x != y;
    default:
      return false;
  }
}

}  // namespace

std::optional<int> FindResultsColumn(std::string_view name) {
  const std::string_view text = TrimBlanks(name);
  // One or two ASCII digits are always a 1-based column number and never a title, so "3" is index
  // 2 while "0" or "15" finds nothing; two digits keep std::stoi in range.
  if (!text.empty() && text.size() <= 2 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int number = std::stoi(std::string(text));
    if (number >= 1 && number <= kResultsColumns) return number - 1;
    return std::nullopt;
  }
  const std::string folded = Folded(text);
  for (int k = 0; k < kResultsColumns; ++k) {
    if (Folded(ResultsColumnTitle(k)) == folded) return k;
  }
  return std::nullopt;
}

std::string ResultsColumnList() {
  std::string list;
  for (int k = 0; k < kResultsColumns; ++k) {
    if (k > 0) list += ", ";
    list += ResultsColumnTitle(k);
  }
  return list;
}

bool RowFilter::Matches(const std::vector<std::string>& row) const {
  for (const RowCondition& condition : conditions) {
    // A row too short to hold the column fails rather than being read out of range; conditions
    // combine with AND.
    if (condition.column >= static_cast<int>(row.size())) return false;
    if (!Holds(condition, row[condition.column])) return false;
  }
  return true;
}

StatusOr<RowFilter> ParseRowFilter(std::string_view expression) {
  if (TrimBlanks(expression).empty())
    return Status::Error(StatusKind::kInvalidArgument, "the filter is empty");
  RowFilter filter;
  const std::vector<std::string_view> parts = SplitConditions(expression);
  for (size_t k = 0; k < parts.size(); ++k) {
    if (TrimBlanks(parts[k]).empty()) {
      return Status::Error(StatusKind::kInvalidArgument, "condition " + std::to_string(k + 1) +
                                                             " of " + std::to_string(parts.size()) +
                                                             " is empty");
    }
    StatusOr<RowCondition> condition = ParseCondition(parts[k], parts.size() > 1);
    if (!condition.ok()) return condition.status();
    filter.conditions.push_back(std::move(*condition));
  }
  return filter;
}

StatusOr<RowOrder> ParseRowOrder(std::string_view text) {
  std::string_view name = TrimBlanks(text);
  RowOrder order;
  // Blanks may follow the '-': "- 終値" and "-4" both sort by the close from high to low.
  if (!name.empty() && name.front() == '-') {
    order.descending = true;
    name = TrimBlanks(name.substr(1));
  }
  if (name.empty()) return Status::Error(StatusKind::kInvalidArgument, "no column to sort by");
  const std::optional<int> column = FindResultsColumn(name);
  if (!column) {
    return Status::Error(StatusKind::kInvalidArgument,
                         "no column " + QuoteText(name) + "; the columns are " +
                             ResultsColumnList() + ", or their numbers 1 to 14");
  }
  order.column = *column;
  return order;
}

void SortRows(std::vector<std::vector<std::string>>& rows, RowOrder order) {
  const size_t k = static_cast<size_t>(order.column);
  const bool numbers = !IsTextColumn(order.column);
  // Each key is read once; a cell that is not a number sorts as 0.
  struct Keyed {
    double number;
    const std::string* text;
    size_t at;
  };
  std::vector<Keyed> keys;
  keys.reserve(rows.size());
  // Static because `keys` keeps the address of a missing row's cell past the loop iteration.
  static const std::string kNone;
  for (size_t r = 0; r < rows.size(); ++r) {
    const std::string& cell = k < rows[r].size() ? rows[r][k] : kNone;
    keys.push_back({numbers ? ResultsNumber(cell).value_or(0) : 0, &cell, r});
  }
  const auto less = [&](const Keyed& a, const Keyed& b) {
    // Text columns compare by the bytes of their UTF-8 strings.
    return numbers ? a.number < b.number : *a.text < *b.text;
  };
  // Descending swaps the arguments instead of negating the result, so equal keys keep their file
  // order in both directions.
  std::stable_sort(keys.begin(), keys.end(), [&](const Keyed& a, const Keyed& b) {
    return order.descending ? less(b, a) : less(a, b);
  });
  std::vector<std::vector<std::string>> sorted;
  sorted.reserve(rows.size());
  for (const Keyed& key : keys) sorted.push_back(std::move(rows[key.at]));
  rows = std::move(sorted);
}

}  // namespace korvane
