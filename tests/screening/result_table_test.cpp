#include "screening/result_table.h"

#include <gtest/gtest.h>

#include <string>

#include "base/cp932.h"

namespace korvane {
namespace {

std::string Utf8(const std::string& cp932) { return DecodeCp932(cp932); }

TEST(ResultColumns, PercentChange) {
  struct Case {
    float change, previous_close, expected;
  };
  const Case cases[] = {
      {0.04f, 100, 0},        // ten times rounds to 0
      {0.05f, 100, 0},        // 0.5 rounds half to even, to 0
      {-0.05f, 100, 0},
      {0.06f, 100, 0.1f},     // one decimal, halves away from zero
      {0.15f, 100, 0.2f},
      {-1.23f, 100, -1.2f},
      {-1.25f, 100, -1.3f},
      {3, 99, 3},             // 3.030303 -> 3.0
      {0, 100, 0},
      {5, 0, 0},              // no close on the bar before
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PercentChangeColumn(c.change, c.previous_close), c.expected)
        << c.change << " / " << c.previous_close;
  }
}

TEST(ResultColumns, RoundDownToOneDecimal) {
  struct Case {
    float value, expected;
  };
  const Case cases[] = {
      {3.27f, 3.2f}, {-3.27f, -3.3f}, {1.29f, 1.2f}, {1.3f, 1.3f},  // 10 x 1.3f is 13 as a float
      {3.3f, 3.3f},  {0.04f, 0},      {-0.04f, -0.1f}, {12.0f, 12}, {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundDownOneDecimal(c.value), c.expected) << c.value;
}

TEST(ResultColumns, TradingIndexRoundsDown) {
  EXPECT_EQ(TradingIndexColumn(37.9f), 37);
  EXPECT_EQ(TradingIndexColumn(30), 30);
  EXPECT_EQ(TradingIndexColumn(99.99f), 99);
}

TEST(ResultColumns, ChangeSymbols) {
  EXPECT_EQ(Utf8(ChangeSymbol(0.5f)), "△");
  EXPECT_EQ(Utf8(ChangeSymbol(-0.5f)), "▼");
  EXPECT_EQ(Utf8(ChangeSymbol(0)), "＝");
  EXPECT_EQ(Utf8(ChangeSymbol(-0.0f)), "＝");
}

TEST(ResultColumns, DirectionSymbols) {
  struct Case {
    float m2, m1, m0;  // bars b - 2, b - 1, b
    const char* expected;
  };
  const Case cases[] = {
      {10, 9, 9.5f, "∨"}, {9, 10, 9.5f, "∧"}, {9, 10, 11, "↑"}, {11, 10, 9, "↓"},
      {10, 10, 10, "＝"}, {10, 10, 11, "↑"},  {10, 10, 9, "↓"}, {9, 10, 10, "＝"},
  };
  for (const Case& c : cases) {
    Series m{};
    m[48] = c.m2;
    m[49] = c.m1;
    m[50] = c.m0;
    EXPECT_EQ(Utf8(DirectionSymbol(m, 50)), c.expected) << c.m2 << " " << c.m1 << " " << c.m0;
  }
}

TEST(ResultColumns, NameTrimmedOfBlanks) {
  const std::string toyota = EncodeCp932("トヨタ自動車").value();
  EXPECT_EQ(TrimmedName(toyota + "    "), toyota);
  EXPECT_EQ(TrimmedName("  ABC Corp      "), "ABC Corp");
  EXPECT_EQ(TrimmedName("                "), "");
  // A name cut inside a double-byte character keeps its bytes.
  EXPECT_EQ(TrimmedName("ABCDEFGHIJKLMNO\x82"), "ABCDEFGHIJKLMNO\x82");
}

ResultRow SampleRow() {
  ResultRow row;
  row.code = 7203;
  row.name = EncodeCp932("トヨタ自動車").value();
  row.close = 2512.5f;
  row.change_symbol = ChangeSymbol(-12.5f);
  row.change = -12.5f;
  row.percent_change = -0.5f;
  row.volume = 1234567.8;
  row.trading_index = 37;
  row.deviation = -3.3f;
  row.ma5_symbol = DirectionSymbol(Series{0, 3, 2, 1}, 3);
  row.ma25_symbol = DirectionSymbol(Series{0, 1, 2, 3}, 3);
  row.volume_ratio = 1.3f;
  row.tovin = 0.5f;
  return row;
}

TEST(ResultsFile, HeaderAndRows) {
  const std::string file = EncodeResultsFile(20240115, {SampleRow(), SampleRow()});
  EXPECT_EQ(Utf8(file),
            " 20240115 \r\n"
            " 2 \r\n"
            "\"Ｎｏ．\",\"銘柄コード\",\"銘柄名\",\"終値\",\"前日比①\",\"前日比②\",\"前日比③\",\"出来高\","
            "\"売買指数\",\"カイリ\",\"５移平\",\"２５移平\",\"出来倍\",\"Tovin\"\r\n"
            "1,7203,\"トヨタ自動車\",2512.5,\"▼\",-12.5,-0.5,1234567.8,37,-3.3,\"↓\",\"↑\",1.3,0.5\r\n"
            "2,7203,\"トヨタ自動車\",2512.5,\"▼\",-12.5,-0.5,1234567.8,37,-3.3,\"↓\",\"↑\",1.3,0.5\r\n");
  // The file is CP932: the header's first title is the full-width "Ｎｏ．".
  EXPECT_EQ(file.substr(file.find('"') + 1, 6), "\x82\x6d\x82\x8f\x81\x44");
}

TEST(ResultsFile, NoRowsAndNoDate) {
  const std::string file = Utf8(EncodeResultsFile(0, {}));
  EXPECT_EQ(file.substr(0, 10), " 0 \r\n 0 \r\n");
  EXPECT_EQ(file.size() - file.rfind("\"Tovin\"\r\n"), 9u);
}

TEST(ResultsFile, MoreThan7001RowsAreAllWritten) {
  const std::vector<ResultRow> rows(7005, SampleRow());
  const std::string file = EncodeResultsFile(20240115, rows);
  EXPECT_EQ(file.substr(12, 8), " 7005 \r\n");
  size_t lines = 0;
  for (size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 3u + 7005u);
  EXPECT_NE(file.find("\r\n7005,7203,"), std::string::npos);
}

}  // namespace
}  // namespace korvane
