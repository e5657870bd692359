// Choosing and ordering results rows: columns by title or number, the filter expressions and their
// messages, and a sort that compares numbers as numbers and keeps ties in file order.

#include "analysis/results_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

using Row = std::vector<std::string>;

// Rows as a results file holds them: No., code, name, close, change symbol, change, percent,
// volume, trading index, deviation, 5-bar and 25-bar directions, volume ratio, Tovin.
std::vector<Row> Rows() {
  // The values are chosen so the tests below can tell cases apart. 1301 and 8306 tie at trading
  // index 43, which tests the sort's tie order. 9984's close "80.5" is below "510" as a number but
  // above it as text. 9984's volume is also the only one over 1e11.
  return {
      {"1", "1301", "極洋", "510", "△", "15", "3", "2000", "43", "1.9", "∨", "∨", "2", "70.8"},
      {"2", "7203", "トヨタ自動車", "1005", "▼", "-5", "-0.5", "9000", "32", "0.4", "↑", "↑", "1.7",
       "79.2"},
      {"3", "8306", "三菱ＵＦＪ", "800", "＝", "0", "0", "1500", "43", "0", "＝", "＝", "1.5",
       "93.3"},
      {"4", "9984", "ソフトバンクＧ", "80.5", "△", "0.5", "0.6", "123456789012.5", "9", "-12.3",
       "∧", "↓", "10", "5"},
  };
}

// Column 1 holds the code, so each test compares which rows remain and in what order.
std::vector<std::string> Codes(const std::vector<Row>& rows) {
  std::vector<std::string> codes;
  for (const Row& row : rows) codes.push_back(row[1]);
  return codes;
}

// A name is either a title or a 1-based column number, and the result is the 0-based index: "1"
// gives 0 and "14" gives 13, while "0", "15" and "-9" fall outside. Surrounding spaces are
// dropped, and "No." matches in any case and in full width. A title's prefix such as "売買" finds
// nothing.
TEST(FindResultsColumn, TitlesAsTypedAndNumbers) {
  const struct {
    const char* name;
    // -1 marks a name that must find no column.
    int column;  // -1: none
  } cases[] = {
      {"売買指数", 8}, {" 売買指数 ", 8}, {"Ｎｏ．", 0}, {"No.", 0}, {"no.", 0},   {"5移平", 10},
      {"25移平", 11},  {"tovin", 13},     {"TOVIN", 13}, {"1", 0},   {"14", 13},   {"9", 8},
      {"0", -1},       {"15", -1},        {"価格", -1},  {"", -1},   {"売買", -1}, {"-9", -1},
  };
  for (const auto& c : cases) {
    const std::optional<int> column = FindResultsColumn(c.name);
    if (c.column < 0) {
      EXPECT_FALSE(column.has_value()) << c.name;
    } else {
      ASSERT_TRUE(column.has_value()) << c.name;
      EXPECT_EQ(*column, c.column) << c.name;
    }
  }
}

// Conditions separated by commas must all hold. For "売買指数>=30,出来倍<2", the index keeps 1301 (43),
// 7203 (32) and 8306 (43). The ratio then drops 1301, whose 2 is not below 2. A number column
// compares as numbers, so "7203.0" equals "7203". With "~" it tests whether the text contains the
// value: "30" is found in 1301 and 8306.
TEST(RowFilter, ChoosesTheRowsWhereEveryConditionHolds) {
  const struct {
    const char* expression;
    std::vector<std::string> codes;
  } cases[] = {
      {"売買指数<30", {"9984"}},
      {"売買指数<=32", {"7203", "9984"}},
      {"売買指数>=43", {"1301", "8306"}},
      {"売買指数>43", {}},
      {"出来倍>=1.7", {"1301", "7203", "9984"}},
      {"銘柄コード=7203", {"7203"}},
      {"銘柄コード = 7203.0", {"7203"}},
      {"銘柄コード!=7203", {"1301", "8306", "9984"}},
      {"銘柄名~トヨタ", {"7203"}},
      {"銘柄名~ufj", {"8306"}},  // full-width letters read as ASCII, in any case
      {"銘柄名!~Ｇ", {"1301", "7203", "8306"}},
      {"銘柄名=極洋", {"1301"}},
      {"５移平=∨", {"1301"}},
      {"前日比①!=△", {"7203", "8306"}},
      {"売買指数>=30,出来倍<2", {"7203", "8306"}},
      {"売買指数>=30 , 出来倍<2 , カイリ>0", {"7203"}},
      {"9<30", {"9984"}},
      {"出来高>100000000000", {"9984"}},
      {"前日比②<0", {"7203"}},
      {"前日比②>-1,前日比②<=0", {"8306"}},
      {"銘柄コード~30", {"1301", "8306"}},  // contains, on the number's text
      {"売買指数＜３０", {"9984"}},         // full-width signs and digits
      {"売買指数≧43", {"1301", "8306"}},
      {"出来倍≦1.5", {"8306"}},
      {"売買指数≠43", {"7203", "9984"}},
      {"売買指数<30，出来倍>1", {"9984"}},
      {"銘柄名=\"極洋\"", {"1301"}},
      {"Tovin>80", {"8306"}},
  };
  // ASSERT stops at the first expression that does not parse and prints the parser's message with
  // it.
  for (const auto& c : cases) {
    const StatusOr<RowFilter> filter = ParseRowFilter(c.expression);
    ASSERT_TRUE(filter.ok()) << c.expression << ": " << filter.status().message();
    std::vector<Row> kept;
    for (const Row& row : Rows()) {
      if (filter->Matches(row)) kept.push_back(row);
    }
    // Expected codes are in the rows' own order, so a filter keeps rows without reordering them.
    EXPECT_EQ(Codes(kept), c.codes) << c.expression;
  }
}

// A double-quoted value may hold the comma that otherwise separates conditions, and two quotes
// inside stand for one. So """hi""" is the value "hi" with its quotes, which only 1302's name
// contains.
TEST(RowFilter, QuotedValuesHoldCommasAndQuotes) {
  const std::vector<Row> rows = {
      {"1", "1301", "A,B", "1", "△", "1", "1", "1", "1", "1", "∨", "∨", "1", "1"},
      {"2", "1302", "say \"hi\"", "1", "△", "1", "1", "1", "1", "1", "∨", "∨", "1", "1"},
  };
  const struct {
    const char* expression;
    std::string code;
  } cases[] = {
      {"銘柄名=\"A,B\"", "1301"},
      {"銘柄名=\"A,B\",終値=1", "1301"},
      {"銘柄名~\"\"\"hi\"\"\"", "1302"},
  };
  for (const auto& c : cases) {
    const StatusOr<RowFilter> filter = ParseRowFilter(c.expression);
    ASSERT_TRUE(filter.ok()) << c.expression << ": " << filter.status().message();
    std::vector<Row> kept;
    for (const Row& row : rows) {
      if (filter->Matches(row)) kept.push_back(row);
    }
    // Each expression must keep exactly one row.
    EXPECT_EQ(Codes(kept), std::vector<std::string>{c.code}) << c.expression;
  }
}

// Errors in a later condition are prefixed with that condition, as in "in "価格>1"". An empty
// condition is reported by its position and the count: "a,,b" has condition 2 of 3 empty. In
// "売買指数<<30" the second sign is taken as part of the value.
TEST(RowFilter, MessagesNameTheConditionAndWhatIsWrong) {
  const struct {
    const char* expression;
    const char* message;
  } cases[] = {
      {"", "the filter is empty"},
      {"  ", "the filter is empty"},
      {"売買指数 30", "no comparison; write a column, then <"},
      {"価格<30", "no column \"価格\"; the columns are Ｎｏ．, 銘柄コード"},
      {"<30", "no column before the comparison"},
      {"売買指数<abc", "\"abc\" is not a number (売買指数 holds numbers)"},
      {"売買指数<", "no value after the comparison"},
      {"売買指数<<30", "\"<30\" is not a number"},
      {"銘柄名<トヨタ", "銘柄名 holds text: compare it with =, !=, ~ or !~"},
      {"売買指数!30", "\"!\" stands alone"},
      {"銘柄名=\"トヨタ", "the quote of the value is not closed"},
      {"銘柄名=\"トヨタ\"x", "the value goes on after its closing quote"},
      {"売買指数<30,,出来倍>1", "condition 2 of 3 is empty"},
      {"売買指数<30,", "condition 2 of 2 is empty"},
      {"売買指数<30,価格>1", "in \"価格>1\": no column \"価格\""},
      {"\"売買指数\"<30", "no comparison"},
  };
  for (const auto& c : cases) {
    const StatusOr<RowFilter> filter = ParseRowFilter(c.expression);
    ASSERT_FALSE(filter.ok()) << c.expression;
    // Messages are matched as substrings, so only the part listed here is fixed. The list of
    // columns after "the columns are" may go on.
    EXPECT_NE(filter.status().message().find(c.message), std::string::npos)
        << c.expression << ": " << filter.status().message();
  }
}

// A bare column sorts ascending and a leading minus, optionally followed by a space, sorts
// descending. Ties keep file order in both directions: 1301 stays before 8306 at 43 either way, so
// the descending order is not the ascending one reversed. A column number works too: "-9" is the
// trading index and "-2" the code, both descending.
TEST(SortRows, NumbersAsNumbersDescendingWithAMinusTiesInFileOrder) {
  const struct {
    const char* order;
    std::vector<std::string> codes;
  } cases[] = {
      // 43 twice: 1301 stays before 8306 both ways.
      {"売買指数", {"9984", "7203", "1301", "8306"}},
      {"-売買指数", {"1301", "8306", "7203", "9984"}},
      {"-9", {"1301", "8306", "7203", "9984"}},
      // "80.5" sorts below "510" as a number, not as text.
      {"終値", {"9984", "1301", "8306", "7203"}},
      {"- 終値", {"7203", "8306", "1301", "9984"}},
      {"出来倍", {"8306", "7203", "1301", "9984"}},
      {"前日比②", {"7203", "8306", "9984", "1301"}},
      {"銘柄コード", {"1301", "7203", "8306", "9984"}},
      {"-2", {"9984", "8306", "7203", "1301"}},
      // Texts by their characters (△ U+25B3, ▼ U+25BC, ＝ U+FF1D); 1301 and 9984 share "△" and
      // keep their order.
      {"前日比①", {"1301", "9984", "7203", "8306"}},
      {"-前日比①", {"8306", "7203", "1301", "9984"}},
  };
  for (const auto& c : cases) {
    const StatusOr<RowOrder> order = ParseRowOrder(c.order);
    ASSERT_TRUE(order.ok()) << c.order << ": " << order.status().message();
    // Each case sorts a fresh copy in place, so earlier sorts cannot affect later cases.
    std::vector<Row> rows = Rows();
    SortRows(rows, *order);
    EXPECT_EQ(Codes(rows), c.codes) << c.order;
  }
  // These are rejected: an empty order, a lone minus, an unknown title, column 0, and "-15", which
  // is descending column 15 of fourteen.
  for (const char* bad : {"", "-", "価格", "0", "-15"}) {
    EXPECT_FALSE(ParseRowOrder(bad).ok()) << bad;
  }
}

}  // namespace
}  // namespace korvane
