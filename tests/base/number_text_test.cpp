#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvane {
namespace {

struct FloatTextCase {
  float value;
  const char* text;
};

TEST(FormatFloat, PlainTextAtSevenDigits) {
  const FloatTextCase cases[] = {
      {1234.5f, "1234.5"},
      {0.5f, "0.5"},
      {-0.5f, "-0.5"},
      {3.0f, "3"},
      {-0.0f, "0"},
      {0.1f, "0.1"},
      {1.15f, "1.15"},
      {1e8f, "100000000"},
      {1.5e-5f, "0.000015"},
      {123456789.0f, "123456800"},
      {-7.25f, "-7.25"},
      {73.33333f, "73.33333"},
      {220.0f / 3.0f, "73.33334"},
      {0.0f, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.value), c.text) << c.text;
}

TEST(FormatDouble, PlainTextAtFifteenDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1234.55, "1234.55"},
      {0.1 + 0.2, "0.3"},
      {1e20, "100000000000000000000"},
      {-1e-7, "-0.0000001"},
      {123456789012.5, "123456789012.5"},
      {-0.0, "0"},
      {1.0 / 3.0, "0.333333333333333"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDouble(c.value), c.text) << c.text;
}

TEST(RoundOneDecimal, RoundsTheDecimalTextHalvesAwayFromZero) {
  // The float 1.15 is 1.1499999762 in binary; its 7-digit text 1.150000 rounds up.
  EXPECT_EQ(RoundOneDecimal(1.15f), 1.2f);
  EXPECT_EQ(RoundOneDecimal(-1.15f), -1.2f);
  EXPECT_EQ(RoundOneDecimal(0.04f), 0.0f);
  EXPECT_EQ(RoundOneDecimal(0.05f), 0.1f);
  EXPECT_EQ(RoundOneDecimal(9.95f), 10.0f);
  const struct {
    double value, rounded;
  } cases[] = {
      {1234.55, 1234.6},  {1234.56, 1234.6},      {1234.0, 1234.0}, {1234.45, 1234.5},
      {1234.449, 1234.4}, {-1.25, -1.3},          {0.05, 0.1},      {0.049, 0.0},
      {99.96, 100.0},     {999999.95, 1000000.0}, {1e20, 1e20},     {2.675, 2.7},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundOneDecimal(c.value), c.rounded) << c.value;
}

TEST(PrintFormAndStr, BlankBeforeNonNegativeNumbers) {
  EXPECT_EQ(PrintForm(20240115), " 20240115 ");
  EXPECT_EQ(PrintForm(0), " 0 ");
  EXPECT_EQ(PrintForm(-5), "-5 ");
  EXPECT_EQ(Str(12LL), " 12");
  EXPECT_EQ(Str(-3LL), "-3");
  EXPECT_EQ(Str(7203.0), " 7203");
  EXPECT_EQ(Str(-0.5), "-0.5");
}

TEST(ParseNumber, AcceptsOnlyPlainDecimalNumbers) {
  const struct {
    const char* text;
    bool ok;
    float value;
  } cases[] = {
      {"25", true, 25.0f},   {" 25 ", true, 25.0f}, {"1.3", true, 1.3f}, {"+1", true, 1.0f},
      {"-0.5", true, -0.5f}, {".5", true, 0.5f},    {"1.", true, 1.0f},  {"1e3", true, 1000.0f},
      {"", false, 0},        {"  ", false, 0},      {"abc", false, 0},   {"1,3", false, 0},
      {"1.3.4", false, 0},   {"0x10", false, 0},    {"1e", false, 0},    {"--1", false, 0},
      {"1e999", false, 0},   {"nan", false, 0},     {"inf", false, 0},   {"5 5", false, 0},
  };
  for (const auto& c : cases) {
    auto parsed = ParseFloat(c.text);
    EXPECT_EQ(parsed.has_value(), c.ok) << '"' << c.text << '"';
    if (parsed && c.ok) {
      EXPECT_EQ(*parsed, c.value) << c.text;
    }
  }
}

TEST(ParseNumber, FloatIsNearestToTheDecimalNotViaDouble) {
  // 1.00000005960464477539062500000001 lies just above the midpoint of two floats: reading it as a
  // double first would land on the midpoint and round to even (1.0f).
  auto parsed = ParseFloat("1.00000005960464477539062500000001");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(*ParseDouble("0.1"), 0.1);
}

}  // namespace
}  // namespace korvane
