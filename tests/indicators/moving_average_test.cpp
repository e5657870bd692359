#include "indicators/moving_average.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "tests/support/series_assertions.h"

namespace korvane {
namespace {

using testing::Bars;
using testing::Filled;
using testing::kUntouched;
using testing::SameBits;
using testing::Slots;
using testing::WrittenExactly;

PriceSeries Loaded(int last_bar) {
  PriceSeries s;
  for (int j = 1; j <= kBarCount; ++j) s.Close[j] = s.AdjClose[j] = 100;
  s.LastBar = static_cast<float>(last_bar);
  s.FirstBar = 1;
  return s;
}

// --- ComputeMovingAverage ------------------------------------------------------------------

struct AverageCase {
  const char* name;
  float n;
  std::vector<float> src;                       // bars 1.. (the rest zero)
  std::vector<std::pair<int, float>> expected;  // bar, value
};

TEST(MovingAverageTest, ValuesOfTheRunningSum) {
  const float third = 1.0f / 3;
  const std::vector<AverageCase> cases = {
      {"whole means", 3, {3, 6, 9, 12, 0, 0}, {{3, 6}, {4, 9}, {5, 7}, {6, 4}, {7, 0}}},
      {"n = 1 copies the source", 1, {1.5f, -2, 7}, {{1, 1.5f}, {2, -2}, {3, 7}, {4, 0}}},
      // A half period counts 2 bars (halves to even) but divides by 2.5.
      {"fraction 2.5", 2.5f, {5, 5, 5}, {{2, 4}, {3, 4}, {4, 2}, {5, 0}}},
      {"fraction 3.5", 3.5f, {7, 7, 7, 7, 7}, {{4, 8}, {5, 8}, {6, 6}}},
      // The first sums are rounded one addition at a time: 2^24 + 1 is 2^24 in float, twice.
      // The two lost units stay lost in every later bar: (0 - 1) + 0, then (-1 - 1) + 0.
      {"rounding history from bar 1",
       3,
       {16777216, 1, 1, 0, 0, 0, 0},
       {{3, 16777216.0f / 3}, {4, 0}, {5, -third}, {6, -2 * third}, {7, -2 * third}}},
      // The sum after three bars is 2^25; the update (2^25 - 1) + 3 is formed in double
      // (33554434) and rounded once, to 33554432; rounding 2^25 - 1 first would give 33554436.
      {"one rounding per update",
       3,
       {1, 16777216, 16777216, 3, 0},
       {{3, 33554432.0f / 3}, {4, 33554432.0f / 3}, {5, 16777216.0f / 3}}},
  };
  for (const AverageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Series out = Filled(kUntouched);
    ComputeMovingAverage(c.n, out, Bars(c.src));
    for (const auto& [bar, value] : c.expected) EXPECT_EQ(out[bar], value) << "bar " << bar;
  }
}

TEST(MovingAverageTest, WritesBarsNTo300WhateverTheSourceHolds) {
  Series src = Filled(2);
  src[0] = src[301] = 0;
  for (const auto& [n, first] : std::vector<std::pair<float, int>>{
           {1, 1}, {5, 5}, {25, 25}, {24.5f, 24}, {25.5f, 26}, {300, 300}}) {
    SCOPED_TRACE(n);
    Series out = Filled(kUntouched);
    ComputeMovingAverage(n, out, src);
    EXPECT_TRUE(WrittenExactly(out, first, 300));
  }
}

TEST(MovingAverageTest, UndefinedPeriodsWriteNothing) {
  const Series src = Bars({1, 2, 3, 4, 5});
  for (float n : {0.0f, 0.5f, -1.0f, -0.4f, 301.0f, 1e30f, std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(n);
    Series out = Filled(kUntouched);
    ComputeMovingAverage(n, out, src);
    EXPECT_TRUE(WrittenExactly(out, 1, 0));
  }
}

// --- ComputeMaDeviation --------------------------------------------------------------------

TEST(MaDeviationTest, StartsAtFirstNonZeroRawClosePlusNMinusOne) {
  struct Case {
    const char* name;
    int first_close;  // first bar with a non-zero raw close
    int last_bar;
    float n;
    int first_written;
  };
  for (const Case& c : std::vector<Case>{{"listed at bar 1", 1, 300, 25, 25},
                                         {"listed late", 21, 300, 25, 45},
                                         {"short history", 1, 120, 5, 5},
                                         {"n = 1", 7, 200, 1, 7},
                                         {"window past LastBar", 290, 300, 25, 314}}) {
    SCOPED_TRACE(c.name);
    PriceSeries loaded = Loaded(c.last_bar);
    for (int j = 1; j < c.first_close; ++j) loaded.Close[j] = 0;
    const Series src = Filled(110), avg = Filled(100);
    Series out = Filled(kUntouched);
    ComputeMaDeviation(loaded, c.n, src, avg, out);
    EXPECT_TRUE(WrittenExactly(out, c.first_written, c.last_bar));
    if (c.first_written <= c.last_bar) {
      EXPECT_EQ(out[c.first_written], 10);  // 10 % above the average
    }
  }
}

TEST(MaDeviationTest, SearchesTheRawCloseNotTheAdjustedOne) {
  PriceSeries loaded = Loaded(300);
  for (int j = 1; j <= 10; ++j) loaded.Close[j] = 0;  // AdjClose stays 100 from bar 1
  Series out = Filled(kUntouched);
  ComputeMaDeviation(loaded, 5, loaded.AdjClose, Filled(100), out);
  EXPECT_TRUE(WrittenExactly(out, 15, 300));
  EXPECT_EQ(out[15], 0);  // source equal to its average
}

TEST(MaDeviationTest, SkipsBarsWhoseDivisionFails) {
  PriceSeries loaded = Loaded(10);
  Series avg = Filled(100);
  avg[5] = 0;       // division by zero
  avg[7] = 1e-30f;  // 3e38 / 1e-30 does not fit in a float
  Series src = Filled(50);
  src[7] = 3e38f;
  Series out = Filled(kUntouched);
  ComputeMaDeviation(loaded, 1, src, avg, out);
  for (int j = 1; j <= 10; ++j) {
    if (j == 5 || j == 7) {
      EXPECT_EQ(out[j], kUntouched) << "bar " << j;
    } else {
      EXPECT_EQ(out[j], -50) << "bar " << j;
    }
  }
}

TEST(MaDeviationTest, WritesNothingWithoutAnyCloseOrWithAnUndefinedPeriod) {
  PriceSeries no_close = Loaded(300);
  no_close.Close.fill(0);
  Series out = Filled(kUntouched);
  ComputeMaDeviation(no_close, 25, Filled(1), Filled(1), out);
  EXPECT_TRUE(WrittenExactly(out, 1, 0));
  for (float n : {0.0f, -3.0f, 0.49f, 301.0f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(n);
    ComputeMaDeviation(Loaded(300), n, Filled(1), Filled(1), out);
    EXPECT_TRUE(WrittenExactly(out, 1, 0));
  }
}

// --- ComputeVolumeRatio --------------------------------------------------------------------

TEST(VolumeRatioTest, ComparesEachBarWithTheMeanOfTheBarsBeforeIt) {
  struct Case {
    const char* name;
    float n;
    std::vector<double> volumes;  // bars 1.. (LastBar = their count)
    int bar;
    float expected;
  };
  const std::vector<Case> cases = {
      {"equal to the mean", 5, {1000, 2000, 3000, 4000, 5000, 3000}, 6, 1},
      {"1.3 times the mean", 5, {1000, 1000, 1000, 1000, 1000, 1300}, 6, 1.3f},
      {"the bar itself is not in its mean", 2, {10, 30, 40, 1}, 3, 2},
      {"the window slides", 2, {10, 30, 40, 1}, 4, 1.0 / 35},
      // The mean 5 / 3 is rounded to float (1.66666663) before the division: 3 over it is
      // 1.80000007 in float, where the exact mean would give 1.79999995.
      {"mean rounded to float", 3, {1, 1, 3, 3}, 4, 1.80000007f},
      // Two bars (2.5 rounds to even) summed, divided by 2.5: (1 + 4) / 2.5 = 2.
      {"fractional period divides by itself", 2.5f, {1, 4, 2}, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PriceSeries loaded = Loaded(static_cast<int>(c.volumes.size()));
    for (size_t i = 0; i < c.volumes.size(); ++i) loaded.Volume[i + 1] = c.volumes[i];
    Series out = Filled(kUntouched);
    ComputeVolumeRatio(loaded, c.n, out);
    EXPECT_EQ(out[c.bar], c.expected);
  }
}

TEST(VolumeRatioTest, WritesBarsNPlusOneToLastBar) {
  PriceSeries loaded = Loaded(250);
  for (int j = 1; j <= kBarCount; ++j) loaded.Volume[j] = 100 + j;
  for (const auto& [n, first] : std::vector<std::pair<float, int>>{
           {5, 6}, {1, 2}, {25, 26}, {249, 250}, {250, 251}, {299, 300}, {4.5f, 5}}) {
    SCOPED_TRACE(n);
    Series out = Filled(kUntouched);
    ComputeVolumeRatio(loaded, n, out);
    EXPECT_TRUE(WrittenExactly(out, first, 250));
  }
}

TEST(VolumeRatioTest, UndefinedPeriodsWriteNothing) {
  PriceSeries loaded = Loaded(300);
  for (int j = 1; j <= kBarCount; ++j) loaded.Volume[j] = j;
  for (float n : {0.0f, 0.5f, -2.0f, 300.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(n);
    Series out = Filled(kUntouched);
    ComputeVolumeRatio(loaded, n, out);
    EXPECT_TRUE(WrittenExactly(out, 1, 0));
  }
}

// The double volume sum keeps units that a float sum would lose.
TEST(VolumeRatioTest, VolumeSumStaysDouble) {
  PriceSeries loaded = Loaded(4);
  loaded.Volume[1] = 1e10;
  loaded.Volume[2] = 1;
  loaded.Volume[3] = 1;  // mean of bars 2..3 after the window slides: exactly 1
  loaded.Volume[4] = 5;
  Series out = Filled(kUntouched);
  ComputeVolumeRatio(loaded, 2, out);
  EXPECT_EQ(out[4], 5);
}

}  // namespace
}  // namespace korvane
