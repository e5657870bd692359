// The moving averages and the volume ratio take plain window sums instead of their running sums
// where every step of the running sum is exact. Around the limits of that, and for two averages in
// one pass, the engine must still write the reference's bits.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "indicators/moving_average.h"
#include "reference/indicators.h"
#include "tests/support/random_series.h"
#include "tests/support/series_assertions.h"

namespace korvane {
namespace {

using testing::Filled;
using testing::kUntouched;
using testing::RandomSeries;
using testing::SameBits;

// The reference's output at bars from..to, kUntouched elsewhere.
Series Expected(const Series& plain, int from, int to) {
  Series expected = Filled(kUntouched);
  for (int j = std::max(from, 0); j <= std::min(to, kSeriesSlots - 1); ++j) expected[j] = plain[j];
  return expected;
}

// Whole prices whose window sums reach 2^24, where a float running sum starts to round, and just
// beyond; fractions and a NaN.
TEST(ExactWindows, MovingAverageAroundTheFloatLimit) {
  const float limit25 = 16777216.0f / 25;  // 671088.64
  const std::vector<std::vector<float>> patterns = {
      {671088, 671088, 671089, 671087},
      {671089, 671089, 671089, 671090},
      {-671088, 671088, 671000, 3},
      {std::floor(limit25), 1, std::floor(limit25), 2},
      {8388609, 8388607, 1, 16777216},
      {1.5f, 1000, 2.25f, 7},
      {1000, std::numeric_limits<float>::quiet_NaN(), 1000, 1000},
      {-0.0f, 0.0f, -0.0f, -0.0f},
  };
  for (const auto& pattern : patterns) {
    Series src{};
    for (int j = 1; j <= kBarCount; ++j) src[j] = pattern[j % pattern.size()];
    for (const float n : {1.0f, 2.0f, 5.0f, 25.0f, 26.0f, 300.0f}) {
      SCOPED_TRACE(::testing::Message() << "pattern " << pattern[0] << " n " << n);
      Series plain = Filled(kUntouched);
      reference::ComputeMovingAverage(n, plain, src);
      for (const int to : {3, 60, 299, 300}) {
        Series engine = Filled(kUntouched);
        ComputeMovingAverage(n, engine, src, {to - 2, to});
        ASSERT_TRUE(SameBits(engine, Expected(plain, to - 2, to))) << "to " << to;
      }
    }
  }
}

// Whole volumes whose window sums reach 2^53, where a double running sum starts to round.
TEST(ExactWindows, VolumeRatioAroundTheDoubleLimit) {
  const double limit5 = 9007199254740992.0 / 5;
  const std::vector<std::vector<double>> patterns = {
      {std::floor(limit5), std::floor(limit5) - 1, 3, std::floor(limit5)},
      {std::floor(limit5) + 1, 1, std::floor(limit5), 2},
      {4503599627370497.0, 4503599627370495.0, 1, 7},
      {1000, 1000.5, 999, 1001},
  };
  for (const auto& pattern : patterns) {
    PriceSeries s;
    for (int j = 1; j <= kBarCount; ++j) s.Volume[j] = pattern[j % pattern.size()];
    s.LastBar = kBarCount;
    for (const float n : {1.0f, 3.0f, 5.0f, 25.0f}) {
      SCOPED_TRACE(::testing::Message() << "pattern " << pattern[0] << " n " << n);
      Series plain = Filled(kUntouched);
      reference::ComputeVolumeRatio(s, n, plain);
      for (const int to : {30, 150, 300}) {
        Series engine = Filled(kUntouched);
        ComputeVolumeRatio(s, n, engine, {to - 2, to});
        ASSERT_TRUE(SameBits(engine, Expected(plain, to - 2, to))) << "to " << to;
      }
    }
  }
}

// Two averages in one pass, either of them possibly unusable, over random ranges.
TEST(ExactWindows, TwoAveragesInOnePass) {
  RandomSeries random(1);
  for (int draw = 0; draw < 400; ++draw) {
    const PriceSeries s = random.Next();
    const float n1 = random.Period(), n2 = random.Period();
    const int to = random.Int(-1, 301);
    const int from = random.Chance(0.3) ? random.Int(-1, 301) : to - random.Int(0, 5);
    SCOPED_TRACE(::testing::Message()
                 << "draw " << draw << " n " << n1 << ", " << n2 << " bars " << from << ".." << to);
    Series plain1 = Filled(kUntouched), plain2 = Filled(kUntouched);
    reference::ComputeMovingAverage(n1, plain1, s.AdjClose);
    reference::ComputeMovingAverage(n2, plain2, s.AdjClose);
    Series first = Filled(kUntouched), second = Filled(kUntouched);
    ComputeMovingAverages(n1, first, n2, second, s.AdjClose, {from, to});
    ASSERT_TRUE(SameBits(first, Expected(plain1, from, to)));
    ASSERT_TRUE(SameBits(second, Expected(plain2, from, to)));
  }
}

}  // namespace
}  // namespace korvane
