// Each fast path against the full routine it stands for, on random series: the same bits in the
// bars it writes, and no other bar written.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "indicators/bands.h"
#include "indicators/moving_average.h"
#include "indicators/oscillators.h"
#include "tests/support/random_series.h"
#include "tests/support/series_assertions.h"

namespace korvane {
namespace {

using testing::Filled;
using testing::kUntouched;
using testing::RandomSeries;
using testing::SameBits;

constexpr int kDraws = 400;

bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// What a one-bar fast path leaves in a cell that held kUntouched, against the full routine's
// output series that held kUntouched everywhere.
::testing::AssertionResult SameCell(float at_bar, const Series& full, int bar) {
  if (Same(at_bar, full[bar])) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "bar " << bar << ": " << at_bar << " instead of "
                                       << full[bar];
}

// The series a caller hands in for a fast path that writes bars from..to: kUntouched everywhere.
// Afterwards it must equal the full routine's output at bars from..to and be untouched elsewhere.
Series Expected(const Series& full, int from, int to) {
  Series expected = Filled(kUntouched);
  for (int j = std::max(from, 0); j <= std::min(to, kSeriesSlots - 1); ++j) expected[j] = full[j];
  return expected;
}

TEST(FastPaths, MovingAverageBars) {
  RandomSeries random(1);
  for (int draw = 0; draw < kDraws; ++draw) {
    const PriceSeries s = random.Next();
    const float n = random.Period();
    const int to = random.Int(-1, 301);
    const int from = random.Chance(0.3) ? random.Int(-1, 301) : to - random.Int(0, 5);
    SCOPED_TRACE(::testing::Message() << "draw " << draw << " n " << n << " bars " << from << ".." << to);
    Series full = Filled(kUntouched);
    ComputeMovingAverage(n, full, s.AdjClose);
    Series fast = Filled(kUntouched);
    ComputeMovingAverageBars(n, fast, s.AdjClose, from, to);
    ASSERT_TRUE(SameBits(fast, Expected(full, from, to)));

    // Two averages in one pass, either of them possibly unusable.
    const float n2 = random.Period();
    Series full2 = Filled(kUntouched);
    ComputeMovingAverage(n2, full2, s.AdjClose);
    Series first = Filled(kUntouched), second = Filled(kUntouched);
    ComputeMovingAverageBars(n, first, n2, second, s.AdjClose, from, to);
    ASSERT_TRUE(SameBits(first, Expected(full, from, to)));
    ASSERT_TRUE(SameBits(second, Expected(full2, from, to)));
  }
}

// Whole prices whose window sums reach 2^24, where a float running sum starts to round, and just
// beyond; fractions and a NaN: the plain window sums stand in for the running sum only where every
// step of it is exact.
TEST(FastPaths, MovingAverageBarsAroundTheExactLimit) {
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
      Series full = Filled(kUntouched);
      ComputeMovingAverage(n, full, src);
      for (const int to : {3, 60, 299, 300}) {
        Series fast = Filled(kUntouched);
        ComputeMovingAverageBars(n, fast, src, to - 2, to);
        ASSERT_TRUE(SameBits(fast, Expected(full, to - 2, to))) << "to " << to;
      }
    }
  }
}

TEST(FastPaths, DeviationAndVolumeRatioAtEveryBar) {
  RandomSeries random(2);
  for (int draw = 0; draw < kDraws; ++draw) {
    const PriceSeries s = random.Next();
    const float n = random.Chance(0.5) ? 25 : random.Period();
    SCOPED_TRACE(::testing::Message() << "draw " << draw << " n " << n << " LastBar " << s.LastBar);
    Series average{};
    ComputeMovingAverage(n, average, s.AdjClose);
    Series deviation = Filled(kUntouched), ratio = Filled(kUntouched);
    ComputeMaDeviation(s, n, s.AdjClose, average, deviation);
    ComputeVolumeRatio(s, n, ratio);
    for (int bar = 0; bar < kSeriesSlots; ++bar) {
      float deviation_at = kUntouched, ratio_at = kUntouched;
      ComputeMaDeviationAt(s, n, s.AdjClose, average, bar, deviation_at);
      ComputeVolumeRatioAt(s, n, bar, ratio_at);
      ASSERT_TRUE(SameCell(deviation_at, deviation, bar));
      ASSERT_TRUE(SameCell(ratio_at, ratio, bar));
    }
  }
}

TEST(FastPaths, RsiRciAndTovinAtEveryBar) {
  RandomSeries random(3);
  for (int draw = 0; draw < kDraws; ++draw) {
    const PriceSeries s = random.Next();
    // The run's periods mostly; other periods and first bars now and then, unusable ones included.
    const bool usual = random.Chance(0.6);
    const float rsi_p = usual ? 15 : random.Period(), rsi_n = usual ? 14 : random.Period();
    const float rci_p = usual ? 9 : random.Period(), rci_n = usual ? 9 : random.Period();
    SCOPED_TRACE(::testing::Message() << "draw " << draw << " RSI " << rsi_p << "/" << rsi_n
                                      << " RCI " << rci_p << "/" << rci_n);
    Series rsi = Filled(kUntouched), rci = Filled(kUntouched);
    ComputeRsi(s, rsi_p, rsi_n, rsi, s.AdjClose);
    ComputeRci(s, rci_p, rci, rci_n, s.AdjClose);
    Series tovin = Filled(kUntouched);
    ComputeTovinLine(rsi, rci, kBarCount, tovin);
    for (int bar = 0; bar < kSeriesSlots; ++bar) {
      float rsi_at = kUntouched, rci_at = kUntouched;
      ComputeRsiAt(s, rsi_p, rsi_n, s.AdjClose, bar, rsi_at);
      ComputeRciAt(s, rci_p, rci_n, s.AdjClose, bar, rci_at);
      ASSERT_TRUE(SameCell(rsi_at, rsi, bar));
      ASSERT_TRUE(SameCell(rci_at, rci, bar));
      if (bar >= 1 && bar <= kBarCount) {
        ASSERT_TRUE(SameCell(TovinLineValue(rsi[bar], rci[bar]), tovin, bar));
      }
    }
  }
}

TEST(FastPaths, BollingerUpperBandAtEveryBar) {
  RandomSeries random(4);
  for (int draw = 0; draw < kDraws; ++draw) {
    const PriceSeries s = random.Next();
    const bool usual = random.Chance(0.6);
    const float p = usual ? 25 : random.Period(), q = usual ? 25 : random.Period();
    const float k = static_cast<float>(random.Int(0, 6)) / 2;
    SCOPED_TRACE(::testing::Message() << "draw " << draw << " p " << p << " q " << q << " k " << k);
    Series typical{};
    for (int j = 1; j <= std::min(s.last_bar(), kBarCount); ++j) {
      typical[j] = ToFloat((static_cast<double>(s.AdjHigh[j]) + s.AdjLow[j] + s.AdjClose[j]) / 3);
    }
    Series upper = Filled(kUntouched), middle{};
    ComputeBollingerBands(s, p, q, k, upper, typical, middle);
    for (int bar = 0; bar < kSeriesSlots; ++bar) {
      float upper_at = kUntouched;
      ComputeBollingerUpperAt(s, p, q, k, typical, middle, bar, upper_at);
      ASSERT_TRUE(SameCell(upper_at, upper, bar));
    }
  }
}

TEST(FastPaths, StochasticsBars) {
  RandomSeries random(5);
  for (int draw = 0; draw < 4 * kDraws; ++draw) {
    const PriceSeries s = random.Next();
    const bool usual = random.Chance(0.5);
    const float p = usual ? 9 : random.Period(), q = usual ? 3 : random.Period();
    const float r = usual ? 3 : random.Period();
    const int to = random.Int(-1, 301);
    const int from = random.Chance(0.2) ? random.Int(-1, 301) : to - random.Int(0, 3);
    SCOPED_TRACE(::testing::Message() << "draw " << draw << " periods " << p << " " << q << " "
                                      << r << " bars " << from << ".." << to);
    // The full routine on zero series gives the values; on kUntouched series, the bars it writes
    // (with %D starting as NaN for the slow line, whose windows would average kUntouched to itself).
    Series d{}, slow{};
    ComputeStochastics(s, p, q, r, d, slow);
    Series d_written = Filled(kUntouched), unused = Filled(kUntouched);
    ComputeStochastics(s, p, q, r, d_written, unused);
    Series nan = Filled(std::numeric_limits<float>::quiet_NaN()), slow_written = Filled(kUntouched);
    ComputeStochastics(s, p, q, r, nan, slow_written);
    Series d_expected = Filled(kUntouched), slow_expected = Filled(kUntouched);
    for (int t = std::max(from, 0); t <= std::min(to, kSeriesSlots - 1); ++t) {
      if (!Same(d_written[t], kUntouched)) d_expected[t] = d[t];
      if (!Same(slow_written[t], kUntouched)) slow_expected[t] = slow[t];
    }
    Series d_fast = Filled(kUntouched), slow_fast = Filled(kUntouched);
    ComputeStochasticsBars(s, p, q, r, from, to, d_fast, slow_fast);
    ASSERT_TRUE(SameBits(d_fast, d_expected));
    ASSERT_TRUE(SameBits(slow_fast, slow_expected));
  }
}

}  // namespace
}  // namespace korvane
