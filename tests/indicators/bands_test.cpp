#include "indicators/bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "reference/indicators.h"
#include "tests/support/series_assertions.h"

namespace korvane {
namespace {

using testing::Bars;
using testing::Filled;
using testing::kUntouched;
using testing::SameBits;
using testing::Slots;
using testing::WrittenExactly;

// A random walk of adjusted prices on bars 1..300, with flat stretches where high = low = close.
PriceSeries RandomStock(unsigned seed, int last_bar, bool flat_stretches) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  PriceSeries s;
  float close = 800;
  for (int j = 1; j <= kBarCount; ++j) {
    const bool flat = flat_stretches && (j / 20) % 3 == 1;
    if (!flat) close *= 0.97f + 0.06f * unit(random);
    s.AdjClose[j] = close;
    s.AdjHigh[j] = flat ? close : close * (1 + 0.02f * unit(random));
    s.AdjLow[j] = flat ? close : close * (1 - 0.02f * unit(random));
  }
  s.FirstBar = 1;
  s.LastBar = static_cast<float>(last_bar);
  return s;
}

Series Typical(const PriceSeries& s) {
  Series t{};
  for (int j = 1; j <= kBarCount; ++j) {
    const double sum = static_cast<double>(s.AdjHigh[j]) + s.AdjLow[j] + s.AdjClose[j];
    t[j] = static_cast<float>(sum / 3);
  }
  return t;
}

// --- ComputeWindowStdDev -------------------------------------------------------------------

TEST(WindowStdDevTest, PopulationDeviationAboutTheGivenMean) {
  struct Case {
    const char* name;
    std::vector<float> src;
    int from, to;
    float mean;
    float expected;
  };
  const std::vector<Case> cases = {
      // The variance 2 / 3 is rounded to float before the root.
      {"1, 2, 3 about 2", {1, 2, 3}, 1, 3, 2, std::sqrt(2.0f / 3.0f)},
      {"constant", {4, 4, 4, 4}, 1, 4, 4, 0},
      {"one bar", {7, 9}, 2, 2, 5, 4},
      {"about another mean", {1, 3}, 1, 2, 0, std::sqrt(5.0f)},
      {"only the window counts", {100, 1, 3, 100}, 2, 3, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    float out = kUntouched;
    ComputeWindowStdDev(Bars(c.src), c.from, c.to, out, c.mean);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(WindowStdDevTest, SumOfSquaresIsAFloatSum) {
  // Squares 2^24, 1, 1: a float sum loses both units (2^24 + 1 rounds to 2^24), so the variance
  // is 2^24 / 3 rounded to float, not (2^24 + 2) / 3.
  float out = kUntouched;
  ComputeWindowStdDev(Bars({4096, 1, 1}), 1, 3, out, 0);
  EXPECT_EQ(out, std::sqrt(16777216.0f / 3));
  EXPECT_NE(out, std::sqrt(16777218.0f / 3));
}

TEST(WindowStdDevTest, EmptyOrOutsideWindowsLeaveTheResultAlone) {
  for (auto [from, to] :
       std::vector<std::pair<int, int>>{{5, 4}, {300, 1}, {-1, 3}, {299, 302}, {0, 400}}) {
    SCOPED_TRACE(::testing::Message() << from << ".." << to);
    float out = kUntouched;
    ComputeWindowStdDev(Filled(3), from, to, out, 1);
    EXPECT_EQ(out, kUntouched);
  }
}

// --- ComputeBollingerBands -----------------------------------------------------------------

TEST(BollingerBandsTest, MatchesTheBarByBarDeviations) {
  struct Case {
    float p, q, k;
    int last;
  };
  const std::vector<Case> cases = {
      {25, 25, 1, 300},    {25, 25, 2, 300}, {25, 25, 3, 177}, {20, 25, 2, 300},
      {25, 10, 2.5f, 299}, {1, 1, 1, 300},   {5, 3, -1, 45},   {150, 200, 2, 300},
      {299, 299, 2, 300},  {25, 25, 2, 26},  {25, 25, 2, 20},  // no band bar before LastBar
  };
  for (const auto& [p, q, k, last] : cases) {
    SCOPED_TRACE(::testing::Message() << "p " << p << " q " << q << " k " << k << " last " << last);
    const PriceSeries stock = RandomStock(3, last, true);
    const Series src = Typical(stock);
    Series upper = Filled(kUntouched), mid = Filled(kUntouched);
    Series expected_upper = upper, expected_mid = mid;
    ComputeBollingerBands(stock, p, q, k, upper, src, mid);
    reference::ComputeBollingerBands(stock, p, q, k, expected_upper, src, expected_mid);
    EXPECT_TRUE(SameBits(upper, expected_upper));
    EXPECT_TRUE(SameBits(mid, expected_mid));
    const int first_band = static_cast<int>(std::max(p, q)) + 1;
    EXPECT_TRUE(WrittenExactly(mid, static_cast<int>(p), 300));
    EXPECT_TRUE(WrittenExactly(upper, first_band, last));
  }
}

TEST(BollingerBandsTest, ConstantSourceGivesABandOnTheMiddleLine) {
  PriceSeries stock = RandomStock(1, 300, false);
  Series upper = Filled(kUntouched), mid = Filled(kUntouched);
  ComputeBollingerBands(stock, 25, 25, 2, upper, Filled(500), mid);
  EXPECT_TRUE(WrittenExactly(mid, 25, 300));
  EXPECT_TRUE(WrittenExactly(upper, 26, 300));
  for (int t = 26; t <= 300; ++t) {
    ASSERT_EQ(mid[t], 500) << "bar " << t;
    ASSERT_EQ(upper[t], 500) << "bar " << t;
  }
}

TEST(BollingerBandsTest, UndefinedPeriodsWriteNothing) {
  const PriceSeries stock = RandomStock(2, 300, false);
  for (auto [p, q] :
       std::vector<std::pair<float, float>>{{0, 25},
                                            {25, 0},
                                            {-25, 25},
                                            {25, 0.3f},
                                            {301, 25},
                                            {25, 301},
                                            {std::numeric_limits<float>::quiet_NaN(), 25}}) {
    SCOPED_TRACE(::testing::Message() << "p " << p << " q " << q);
    Series upper = Filled(kUntouched), mid = Filled(kUntouched);
    ComputeBollingerBands(stock, p, q, 2, upper, stock.AdjClose, mid);
    EXPECT_TRUE(WrittenExactly(upper, 1, 0));
    EXPECT_TRUE(WrittenExactly(mid, 1, 0));
  }
}

// --- ComputeStochastics --------------------------------------------------------------------

TEST(StochasticsTest, MatchesTheWindowByWindowSteps) {
  for (auto [p, q, r, last, flat] : std::vector<std::tuple<int, int, float, int, bool>>{
           {9, 3, 3, 300, false},
           {9, 3, 3, 300, true},
           {9, 3, 3, 203, true},
           {14, 3, 3, 299, false},
           {5, 5, 10, 300, true},
           {1, 1, 1, 300, true},
           {9, 3, 12, 100, false},
           {150, 100, 3, 300, false},
           {9, 3, 3, 13, false},
           {9, 3, 2.6f, 300, false}}) {  // three values (2.6 rounds to 3) divided by 2.6
    SCOPED_TRACE(::testing::Message() << "p " << p << " q " << q << " r " << r << " last " << last
                                      << (flat ? " with flat stretches" : ""));
    const PriceSeries stock = RandomStock(9, last, flat);
    // %D starts from other values than slow %D, whose first bars average them.
    const float d_untouched = -5.5f;
    Series d = Filled(d_untouched), slow = Filled(kUntouched);
    Series expected_d = d, expected_slow = slow;
    ComputeStochastics(stock, static_cast<float>(p), static_cast<float>(q), r, d, slow);
    reference::ComputeStochastics(stock, static_cast<float>(p), static_cast<float>(q), r,
                                  expected_d, expected_slow);
    EXPECT_TRUE(SameBits(d, expected_d));
    EXPECT_TRUE(SameBits(slow, expected_slow));
    EXPECT_TRUE(WrittenExactly(slow, p + q, last));
    if (!flat) {
      EXPECT_TRUE(WrittenExactly(d, p + q + 1, last, d_untouched));
    }
  }
}

TEST(StochasticsTest, FirstBarsForNineThreeThree) {
  const PriceSeries stock = RandomStock(4, 300, false);
  Series d{}, slow = Filled(kUntouched);
  ComputeStochastics(stock, 9, 3, 3, d, slow);
  EXPECT_EQ(d[12], 0);  // its window holds no computed range
  EXPECT_NE(d[13], 0);
  EXPECT_TRUE(WrittenExactly(slow, 12, 300));
  // Slow %D averages three values of %D from bar 12 on, the unwritten ones as the zeros they hold.
  EXPECT_EQ(slow[12], 0);
  EXPECT_EQ(slow[13], static_cast<float>(d[13] / 3.0));
  const float two_values = static_cast<float>(d[13] + static_cast<double>(d[14]));
  EXPECT_EQ(slow[14], static_cast<float>(two_values / 3.0));
}

TEST(StochasticsTest, ClosesAtTheExtremesOfTheirWindows) {
  struct Case {
    const char* name;
    bool at_high;
    float expected;
  };
  for (const Case& c : std::vector<Case>{{"closes at the highest high", true, 100},
                                         {"closes at the lowest low", false, 0}}) {
    SCOPED_TRACE(c.name);
    PriceSeries stock = RandomStock(6, 300, false);
    for (int j = 1; j <= kBarCount; ++j) {
      // Rising highs with the close on the high, or falling lows with the close on the low.
      stock.AdjHigh[j] = c.at_high ? 100.0f + j : 500.0f;
      stock.AdjLow[j] = c.at_high ? 50.0f : 400.0f - j;
      stock.AdjClose[j] = c.at_high ? stock.AdjHigh[j] : stock.AdjLow[j];
    }
    Series d = Filled(kUntouched), slow = Filled(kUntouched);
    ComputeStochastics(stock, 9, 3, 3, d, slow);
    for (int t = 15; t <= 300; ++t) ASSERT_EQ(d[t], c.expected) << "bar " << t;
    EXPECT_EQ(slow[300], c.expected);
  }
}

TEST(StochasticsTest, ZeroRangesKeepThePreviousValue) {
  PriceSeries stock = RandomStock(8, 300, false);
  for (int j = 1; j <= kBarCount; ++j) stock.AdjHigh[j] = stock.AdjLow[j] = stock.AdjClose[j] = 321;
  Series d = Filled(kUntouched), slow = Filled(kUntouched);
  ComputeStochastics(stock, 9, 3, 3, d, slow);
  EXPECT_TRUE(WrittenExactly(d, 1, 0));
  EXPECT_EQ(slow[100], 0.0f);  // %D counts as 0 where it is not computed
}

TEST(StochasticsTest, UndefinedPeriodsWriteNothing) {
  const PriceSeries stock = RandomStock(5, 300, false);
  for (auto [p, q, r] : std::vector<std::tuple<float, float, float>>{
           {9, 3, 0},
           {0, 3, 3},
           {9, 0, 3},
           {9, 3, -3},
           {9, 3, 0.4f},
           {9, 3, 13},
           {301, 3, 3},
           {9, 301, 3},
           {200, 101, 3},
           {std::numeric_limits<float>::quiet_NaN(), 3, 3}}) {
    SCOPED_TRACE(::testing::Message() << "p " << p << " q " << q << " r " << r);
    Series d = Filled(kUntouched), slow = Filled(kUntouched);
    ComputeStochastics(stock, p, q, r, d, slow);
    EXPECT_TRUE(WrittenExactly(d, 1, 0));
    EXPECT_TRUE(WrittenExactly(slow, 1, 0));
  }
}

}  // namespace
}  // namespace korvane
