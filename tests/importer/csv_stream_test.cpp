#include "importer/csv_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/csv_reader.h"

namespace korvane {
namespace {

// Texts whose rows and items fall across the ends of the pieces in every way: line ends of each
// kind (a CR LF split between two pieces among them), quoted items holding commas and line ends,
// empty lines, a trailing comma at a line end and at the end, a byte-order mark, no last line end.
const char* const kTexts[] = {
    "a,b,c\nd,e,f\n",
    ("\xEF\xBB\xBF"
     "Date,Close\r\n2024-01-04,1\r\n2024-01-05,2\r\n"),
    "x,\"q,u\noted\",y\r\n\r\n\nz,,\n,\n",
    "one\rtwo,three\rfour",
    "a,b,\n",
    "a,b,",
    "  padded , items  ,\"q\" after ,x\n",
    "\"unclosed,quote\nrest",
    "",
    "\n\n\n",
};

struct Row {
  std::vector<std::string> items;
  int line = 0;
  bool operator==(const Row&) const = default;
};

std::vector<Row> WholeRows(const std::string& text) {
  std::string_view data = text;
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  CsvReader reader(data);
  std::vector<std::string_view> items;
  std::vector<Row> rows;
  while (reader.NextRow(items)) {
    rows.push_back({std::vector<std::string>(items.begin(), items.end()), reader.row_line()});
  }
  return rows;
}

// Rows read a piece at a time are the rows of the whole text, on the same lines.
TEST(CsvStream, RowsInPiecesAreTheRowsOfTheWhole) {
  for (const char* text : kTexts) {
    const std::vector<Row> whole = WholeRows(text);
    for (size_t piece : {1, 2, 3, 5, 8, 64}) {
      StringSource source(text);
      CsvStream stream(source, "t.csv", piece);
      std::vector<std::string_view> items;
      std::vector<Row> rows;
      while (stream.NextRow(items)) {
        rows.push_back({std::vector<std::string>(items.begin(), items.end()), stream.row_line()});
      }
      EXPECT_TRUE(stream.status().ok()) << stream.status().message();
      EXPECT_EQ(rows, whole) << "piece " << piece << " text " << text;
      EXPECT_EQ(stream.position(), std::string_view(text).size()) << text;
    }
  }
}

// Items read one at a time are the rows' items, each row's last one marked, on the same lines;
// a header read by items may be followed by rows.
TEST(CsvStream, ItemsInPiecesAreTheItemsOfTheRows) {
  for (const char* text : kTexts) {
    const std::vector<Row> whole = WholeRows(text);
    for (size_t piece : {24, 25, 64}) {
      StringSource source(text);
      CsvStream stream(source, "t.csv", piece);
      std::vector<Row> rows;
      std::string_view item;
      bool row_end = false;
      Row row;
      while (rows.size() < 1 && stream.NextItem(item, row_end)) {
        row.items.emplace_back(item);
        row.line = stream.row_line();
        if (row_end) {
          rows.push_back(row);
          row = Row();
        }
      }
      std::vector<std::string_view> items;
      while (stream.NextRow(items)) {
        rows.push_back({std::vector<std::string>(items.begin(), items.end()), stream.row_line()});
      }
      EXPECT_TRUE(stream.status().ok()) << stream.status().message() << " piece " << piece;
      EXPECT_EQ(rows, whole) << "piece " << piece << " text " << text;
    }
  }
}

// Reading again from the start gives the same rows.
TEST(CsvStream, RewindStartsAgain) {
  const std::string text =
      "\xEF\xBB\xBF"
      "a,b\nc,d\n";
  StringSource source(text);
  CsvStream stream(source, "t.csv", 2);
  std::vector<std::string_view> items;
  ASSERT_TRUE(stream.NextRow(items));
  ASSERT_TRUE(stream.NextRow(items));
  ASSERT_TRUE(stream.Rewind().ok());
  ASSERT_TRUE(stream.NextRow(items));
  EXPECT_EQ(std::vector<std::string>(items.begin(), items.end()),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(stream.row_line(), 1);
}

// A line longer than a row may be, or an item read alone longer than a piece, is a failure that
// names the file and the line; the buffer never grows past the limit.
TEST(CsvStream, LinesAndItemsTooLong) {
  const std::string long_line = "a,b\n" + std::string(kMaxCsvRowBytes + 10, 'x') + "\n";
  StringSource source(long_line);
  CsvStream stream(source, "long.csv");
  std::vector<std::string_view> items;
  ASSERT_TRUE(stream.NextRow(items));
  EXPECT_FALSE(stream.NextRow(items));
  EXPECT_NE(stream.status().message().find("\"long.csv\" line 2: a line longer than 16 MB"),
            std::string::npos)
      << stream.status().message();

  const std::string long_item = "name," + std::string(100, 'y') + "\n";
  StringSource item_source(long_item);
  CsvStream item_stream(item_source, "h.csv", 32);
  std::string_view item;
  bool row_end = false;
  ASSERT_TRUE(item_stream.NextItem(item, row_end));
  EXPECT_EQ(item, "name");
  EXPECT_FALSE(item_stream.NextItem(item, row_end));
  EXPECT_EQ(item_stream.status().kind(), StatusKind::kTooLarge);
}

}  // namespace
}  // namespace korvane
