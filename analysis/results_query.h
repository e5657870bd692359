#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace korvane {

// Choosing and ordering the rows of a results file (ResultsFileView::rows, 14 cells per row).
//
// A column is named by its title or by its number from 1 to 14. Titles are matched with full-width
// letters, digits and signs read as their ASCII forms and without regard to letter case, so "No."
// finds "Ｎｏ．", "5移平" finds "５移平" and "tovin" finds "Tovin".
//
// A filter is one or more conditions joined by "," (all must hold). A condition is a column, a
// comparison and a value, blanks around each allowed:
//   <  <=  >  >=   compare a number column with a number (売買指数<30, 出来倍>=1.5)
//   =  !=          equal, not equal: as numbers in a number column (銘柄コード=7203), as texts in a
//                  text column
//   ~  !~          the cell's text contains, does not contain the value (銘柄名~トヨタ)
// Texts are compared as titles are matched (full-width ASCII forms and letter case aside). The
// full-width comparison signs (＜ ＞ ＝ ！ ～), ≦ ≧ ≠ and the full-width comma "，" are read as
// their ASCII forms. A value may be written in double quotes, with a quote doubled inside, to
// hold a comma or blanks at its ends: 銘柄名="A,B".

// The 0-based column named by `name`, or nothing.
std::optional<int> FindResultsColumn(std::string_view name);

// The column titles for a message: "Ｎｏ．, 銘柄コード, ..., Tovin".
std::string ResultsColumnList();

enum class Comparison {
  kLess,
  kLessOrEqual,
  kGreater,
  kGreaterOrEqual,
  kEqual,
  kNotEqual,
  kContains,
  kNotContains,
};

struct RowCondition {
  int column = 0;  // 0-based
  Comparison comparison = Comparison::kEqual;
  std::string value;  // as written, quotes removed
  double number = 0;  // the value as a number, for a comparison of numbers
};

struct RowFilter {
  std::vector<RowCondition> conditions;

  // True when every condition holds for `row` (14 cells as the results file writes them).
  bool Matches(const std::vector<std::string>& row) const;
};

// Reads a filter expression. Fails, quoting the condition when there are several, when a
// condition is empty, names no
// column, has no comparison or no value, compares a text column by size, or gives a number column
// a value that is not a number.
StatusOr<RowFilter> ParseRowFilter(std::string_view expression);

// An order of rows: a column, ascending, or descending when written with a leading "-"
// ("-売買指数", "-9").
struct RowOrder {
  int column = 0;  // 0-based
  bool descending = false;
};

StatusOr<RowOrder> ParseRowOrder(std::string_view text);

// Sorts rows by the column of `order`: numbers as numbers, texts by their characters; rows that
// compare equal keep their order.
void SortRows(std::vector<std::vector<std::string>>& rows, RowOrder order);

}  // namespace korvane
