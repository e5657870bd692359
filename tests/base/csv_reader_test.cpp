/*
 * Checks CsvReader. Next yields one item at a time with its line, its column and whether it was
 * quoted, and NextRow gathers the items of each line and reports the line where the row began.
 * Blank lines yield nothing, and line ends inside quotes still advance the line count.
 */
#include "base/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

// Quoted items get a q: prefix, so a case can tell a quoted empty item from a bare empty one.
std::vector<std::string> Items(std::string_view data) {
  std::vector<std::string> items;
  CsvReader reader(data);
  while (auto item = reader.Next()) items.push_back((item->quoted ? "q:" : "") + item->text);
  return items;
}

TEST(CsvReader, SplitsOnCommasAndLineEnds) {
  // Spaces and tabs around an item are dropped, and a trailing comma makes one more empty item.
  // Text after a closing quote is dropped, and an unclosed quote runs to the end of the data.
  const struct {
    const char* data;
    std::vector<std::string> items;
  } cases[] = {
      {"1,2,3\r\n4,5\r\n", {"1", "2", "3", "4", "5"}},
      {"1\n2\r3\r\n4", {"1", "2", "3", "4"}},
      {"  7203 , 7201\t,\t6758  \r\n", {"7203", "7201", "6758"}},
      {"1,,2\r\n", {"1", "", "2"}},
      {"1,2,\r\n3\r\n", {"1", "2", "", "3"}},
      {"1,2,", {"1", "2", ""}},
      {"\r\n\r\n1\r\n\r\n   \r\n2", {"1", "2"}},
      {"", {}},
      {"\"a,b\",\"\",c\r\n", {"q:a,b", "q:", "c"}},
      {"  \"x\"  ,\"y\"junk,z", {"q:x", "q:y", "z"}},
      {"\"unterminated, to the end", {"q:unterminated, to the end"}},
      {"2,\"\"\r\n", {"2", "q:"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Items(c.data), c.items) << c.data;
}

TEST(CsvReader, ReportsLineAndColumn) {
  CsvReader reader("a,b\r\n\r\nc");
  auto a = reader.Next();
  auto b = reader.Next();
  auto c = reader.Next();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->line, 1);
  EXPECT_EQ(b->column, 2);
  EXPECT_EQ(c->line, 3);
  EXPECT_EQ(c->column, 1);
  EXPECT_FALSE(reader.Next());
}

TEST(CsvReader, RowsGiveTheItemsOfEachLine) {
  CsvReader reader("Date,Code\r\n\r\n2024-01-04, 7203 ,\n\"a,b\",\"x\ny\"\nlast");
  std::vector<std::string_view> items;
  const std::vector<std::pair<int, std::vector<std::string_view>>> rows = {
      {1, {"Date", "Code"}}, {3, {"2024-01-04", "7203", ""}}, {4, {"a,b", "x\ny"}}, {6, {"last"}}};
  for (const auto& [line, want] : rows) {
    ASSERT_TRUE(reader.NextRow(items));
    EXPECT_EQ(reader.row_line(), line);
    EXPECT_EQ(items, want);
  }
  EXPECT_FALSE(reader.NextRow(items));
}

// A line end inside a quoted item still counts, so later items name their own line.
TEST(CsvReader, LinesInsideQuotesAreCounted) {
  CsvReader reader("\"one\r\ntwo\rthree\"\nx");
  auto quoted = reader.Next();
  auto x = reader.Next();
  ASSERT_TRUE(quoted && x);
  EXPECT_EQ(quoted->line, 1);
  EXPECT_EQ(x->line, 4);
}

}  // namespace
}  // namespace korvane
