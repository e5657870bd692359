#include "screening/result_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "base/number_text.h"

namespace korvane {
namespace {

std::string Utf8(const std::string& cp932) { return DecodeCp932(cp932); }

TEST(ResultColumns, PercentChange) {
  struct Case {
    float change, previous_close, expected;
  };
  const Case cases[] = {
      {0.04f, 100, 0},                           // ten times rounds to 0
      {0.05f, 100, 0},                           // 0.5 rounds half to even, to 0
      {-0.05f, 100, 0},     {0.06f, 100, 0.1f},  // one decimal, halves away from zero
      {0.15f, 100, 0.2f},   {-1.23f, 100, -1.2f},
      {-1.25f, 100, -1.3f}, {3, 99, 3},  // 3.030303 -> 3.0
      {0, 100, 0},          {5, 0, 0},   // no close on the bar before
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
      {3.27f, 3.2f}, {-3.27f, -3.3f}, {1.29f, 1.2f},   {1.3f, 1.3f},  // 10 x 1.3f is 13 as a float
      {3.3f, 3.3f},  {0.04f, 0},      {-0.04f, -0.1f}, {12.0f, 12},  {0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundDownOneDecimal(c.value), c.expected) << c.value;
}

// Values spread over every magnitude, exact ties of the 7-digit text included, compared with the
// decimal text route bit for bit.
TEST(ResultColumns, RoundOneDecimalWithoutTextMatchesTheTextRoute) {
  std::mt19937_64 rng(7);
  std::vector<float> floats = {0.0f,
                               -0.0f,
                               0.05f,
                               -0.05f,
                               0.049999997f,
                               0.15f,
                               1.25f,
                               -1.25f,
                               0.001f,
                               0.00099999f,
                               999999.94f,
                               1e6f,
                               99999.95f,
                               9999999.0f,
                               123456.25f,
                               123456.75f,
                               12345.125f,
                               1234.5625f,
                               0.0012345675f,
                               std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::max()};
  for (int power = -8; power <= 8; ++power) {
    const float p = std::pow(10.0f, static_cast<float>(power));
    floats.insert(floats.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, 1e30f), -p});
  }
  std::uniform_int_distribution<uint32_t> bits;
  std::uniform_real_distribution<double> exponent(-4, 7);
  for (int n = 0; n < 200000; ++n) {
    floats.push_back(std::bit_cast<float>(bits(rng)));
    const double magnitude = std::pow(10.0, exponent(rng));
    floats.push_back(static_cast<float>(n % 2 == 0 ? magnitude : -magnitude));
    // Whole numbers of tenths, hundredths and thousandths, where the text sits on a tie.
    const double steps = std::round(magnitude * 1000) / std::pow(10.0, 1 + n % 3);
    floats.push_back(static_cast<float>(steps));
  }
  for (float value : floats) {
    const float expected = RoundOneDecimal(value);
    const float actual = RoundOneDecimalExact(value);
    ASSERT_EQ(std::bit_cast<uint32_t>(actual), std::bit_cast<uint32_t>(expected))
        << std::setprecision(9) << value;
  }

  std::vector<double> doubles = {0.0,  -0.0,     1234567.0,         -3.0,  1234.5, 0.1,
                                 1e15, 1e15 - 1, 999999999999999.5, 1e300, -2.5};
  for (int n = 0; n < 100000; ++n) {
    doubles.push_back(std::bit_cast<double>(rng()));
    doubles.push_back(std::round(std::pow(10.0, exponent(rng) * 2)) / (n % 2 == 0 ? 1 : 10));
  }
  for (double value : doubles) {
    const double expected = RoundOneDecimal(value);
    const double actual = RoundOneDecimalExact(value);
    ASSERT_EQ(std::bit_cast<uint64_t>(actual), std::bit_cast<uint64_t>(expected))
        << std::setprecision(17) << value;
  }
}

// The rounding down of the deviation and volume-ratio columns, against its text route.
TEST(ResultColumns, RoundDownToOneDecimalMatchesTheTextRoute) {
  std::mt19937_64 rng(11);
  std::uniform_int_distribution<uint32_t> bits;
  for (int n = 0; n < 300000; ++n) {
    const float value = n % 2 == 0 ? std::bit_cast<float>(bits(rng))
                                   : static_cast<float>(static_cast<int32_t>(bits(rng))) / 1e5f;
    if (!std::isfinite(value)) continue;
    const float ten_times = 10.0f * value;
    const float expected =
        ToFloat(RoundOneDecimal(std::floor(static_cast<double>(ten_times)) / 10));
    ASSERT_EQ(std::bit_cast<uint32_t>(RoundDownOneDecimal(value)),
              std::bit_cast<uint32_t>(expected))
        << std::setprecision(9) << value;
  }
}

// The column numbers written from their digits, against the decimal text route.
TEST(ResultColumns, NumbersWrittenAsTheDecimalTextWritesThem) {
  std::mt19937_64 rng(13);
  std::uniform_int_distribution<uint32_t> bits;
  std::uniform_int_distribution<int64_t> tenths(-20000000, 20000000);
  std::vector<float> floats = {0.0f,
                               -0.0f,
                               0.1f,
                               -0.1f,
                               0.05f,
                               999999.9f,
                               1e6f,
                               999999.94f,
                               16777216.0f,
                               1e-8f,
                               std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  for (int n = 0; n < 300000; ++n) {
    floats.push_back(std::bit_cast<float>(bits(rng)));
    floats.push_back(static_cast<float>(static_cast<double>(tenths(rng)) / 10));
    floats.push_back(static_cast<float>(tenths(rng) % 100000));
  }
  for (float value : floats) {
    ASSERT_EQ(FormatFloatColumn(value), FormatFloat(value)) << std::setprecision(9) << value;
  }
  std::uniform_int_distribution<int64_t> wide(-9999999999999999, 9999999999999999);
  std::vector<double> doubles = {0.0, -0.0, 0.1, 1e15, 1e15 - 1, 99999999999999.9, 1234567.8};
  for (int n = 0; n < 300000; ++n) {
    doubles.push_back(std::bit_cast<double>(rng()));
    doubles.push_back(static_cast<double>(wide(rng)) / 10);
    doubles.push_back(static_cast<double>(tenths(rng)));
  }
  for (double value : doubles) {
    ASSERT_EQ(FormatDoubleColumn(value), FormatDouble(value)) << std::setprecision(17) << value;
  }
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
  EXPECT_EQ(
      Utf8(file),
      " 20240115 \r\n"
      " 2 \r\n"
      "\"Ｎｏ．\",\"銘柄コード\",\"銘柄名\",\"終値\",\"前日比①\",\"前日比②\",\"前日比③\","
      "\"出来高\","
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
  for (size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at + 2))
    ++lines;
  EXPECT_EQ(lines, 3u + 7005u);
  EXPECT_NE(file.find("\r\n7005,7203,"), std::string::npos);
}

}  // namespace
}  // namespace korvane
