#include "base/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

std::vector<std::string> Items(std::string_view data) {
  std::vector<std::string> items;
  CsvReader reader(data);
  while (auto item = reader.Next()) items.push_back((item->quoted ? "q:" : "") + item->text);
  return items;
}

TEST(CsvReader, SplitsOnCommasAndLineEnds) {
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

}  // namespace
}  // namespace korvane
