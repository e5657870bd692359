// The bar rules of indicators/written_bars.h at the edges each rule draws: rounding of periods half
// to even, periods just inside and outside their ranges, LastBar and FirstBar beyond the series.

#include "indicators/written_bars.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <vector>

namespace korvane {

// Defined in korvane beside BarSpan so that argument-dependent lookup finds it when an assertion
// streams a span; an empty span prints as "no bars".
std::ostream& operator<<(std::ostream& os, const BarSpan& bars) {
  if (bars.empty()) return os << "no bars";
  return os << "bars " << bars.first << ".." << bars.last;
}

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// An empty span: ExpectSpans checks only empty() for it, so its fields need not match those of the
// rule's span.
constexpr BarSpan kNone{};

// A loaded series with raw closes from `first_close` (0: none) and the given FirstBar and LastBar.
PriceSeries Loaded(int first_close, float first_bar, float last_bar) {
  PriceSeries s;
  // The loop condition skips all filling when first_close is 0; Loaded(21, 21, 300) sets closes of
  // 100 from bar 21 through kBarCount.
  for (int j = first_close; first_close > 0 && j <= kBarCount; ++j) s.Close[j] = 100;
  s.FirstBar = first_bar;
  s.LastBar = last_bar;
  return s;
}

// Closes on every bar, FirstBar 1 and LastBar 300: the series on which each rule runs out to bar
// 300.
const PriceSeries kFull = Loaded(1, 1, 300);

struct Case {
  const char* rule;
  BarSpan actual, expected;
};

// Emptiness must agree, and the bounds are compared only when a span is expected.
void ExpectSpans(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(c.actual.empty(), c.expected.empty()) << c.actual;
    if (!c.expected.empty()) {
      EXPECT_EQ(c.actual.first, c.expected.first) << c.actual;
      EXPECT_EQ(c.actual.last, c.expected.last) << c.actual;
    }
  }
}

// Periods round half to even: 2.5 gives 2, 3.5 gives 4, 300.5 gives 300, and 0.5 gives 0, which
// writes nothing. The average runs from bar N to 300 whatever LastBar is. The deviation starts N -
// 1 bars after the first raw close, so closes from bar 21 with N 25 give 21 + 24 = 45, and closes
// from bar 290 give 314, past 300.
TEST(WrittenBarsTest, MovingAverageAndDeviation) {
  ExpectSpans({
      {"N = 1", MovingAverageBars(1), {1, 300}},
      {"2.5 counts 2", MovingAverageBars(2.5f), {2, 300}},
      {"3.5 counts 4", MovingAverageBars(3.5f), {4, 300}},
      {"N = 300", MovingAverageBars(300), {300, 300}},
      {"300.5 counts 300", MovingAverageBars(300.5f), {300, 300}},
      {"0.5 counts 0", MovingAverageBars(0.5f), kNone},
      {"N = 301", MovingAverageBars(301), kNone},
      {"negative", MovingAverageBars(-5), kNone},
      {"NaN", MovingAverageBars(kNaN), kNone},
      {"huge", MovingAverageBars(1e30f), kNone},
      {"not LastBar: the average runs to 300", MovingAverageBars(25), {25, 300}},

      {"deviation from bar N", MaDeviationBars(kFull, 25), {25, 300}},
      {"deviation of a late listing", MaDeviationBars(Loaded(21, 21, 300), 25), {45, 300}},
      {"deviation reads the raw close, not FirstBar",
       MaDeviationBars(Loaded(21, 1, 300), 5),
       {25, 300}},
      {"deviation up to LastBar", MaDeviationBars(Loaded(1, 1, 120), 5), {5, 120}},
      {"deviation with LastBar beyond 300", MaDeviationBars(Loaded(1, 1, 5000), 5), {5, 300}},
      {"deviation window past LastBar", MaDeviationBars(Loaded(290, 290, 300), 25), kNone},
      {"deviation without a close", MaDeviationBars(Loaded(0, 301, 300), 5), kNone},
      {"deviation with N = 0", MaDeviationBars(kFull, 0), kNone},
  });
}

// The span starts one bar after N: N 5 gives 6..300, and 4.5 rounds to 4 and gives 5. With LastBar
// 120, N 119 leaves bar 120 alone and N 120 leaves no bars.
TEST(WrittenBarsTest, VolumeRatio) {
  ExpectSpans({
      {"N = 5", VolumeRatioBars(kFull, 5), {6, 300}},
      {"N = LastBar - 1", VolumeRatioBars(Loaded(1, 1, 120), 119), {120, 120}},
      {"N = LastBar", VolumeRatioBars(Loaded(1, 1, 120), 120), kNone},
      {"LastBar beyond 300 counts 300", VolumeRatioBars(Loaded(1, 1, 5000), 299), {300, 300}},
      {"4.5 counts 4", VolumeRatioBars(kFull, 4.5f), {5, 300}},
      {"N = 0", VolumeRatioBars(kFull, 0), kNone},
      {"NaN", VolumeRatioBars(kFull, kNaN), kNone},
  });
}

// The RSI starts P - 1 bars after the listing: FirstBar 21 with P 15 gives 35, a FirstBar of 0 or
// NaN counts as 1, and P must exceed N. The RCI starts at P, needs P of at least N and N of at
// least 2, and ignores FirstBar. The Tovin line runs from bar 1 to its last bar, capped at 300.
TEST(WrittenBarsTest, RsiRciAndTovinLine) {
  ExpectSpans({
      {"RSI 15, 14", RsiBars(kFull, 15, 14), {15, 300}},
      {"RSI of a late listing", RsiBars(Loaded(21, 21, 300), 15, 14), {35, 300}},
      {"RSI FirstBar 0 counts 1", RsiBars(Loaded(1, 0, 300), 15, 14), {15, 300}},
      {"RSI FirstBar NaN counts 1", RsiBars(Loaded(1, kNaN, 300), 15, 14), {15, 300}},
      {"RSI without a close", RsiBars(Loaded(0, 301, 300), 15, 14), kNone},
      {"RSI FirstBar huge", RsiBars(Loaded(1, 1e30f, 300), 15, 14), kNone},
      {"RSI P = N + 1", RsiBars(kFull, 2, 1), {2, 300}},
      {"RSI P = N", RsiBars(kFull, 14, 14), kNone},
      {"RSI P = 300", RsiBars(kFull, 300, 299), {300, 300}},
      {"RSI P = 301", RsiBars(kFull, 301, 14), kNone},
      {"RSI N = 0", RsiBars(kFull, 15, 0), kNone},
      {"RSI 14.5 counts 14", RsiBars(kFull, 15, 14.5f), {15, 300}},
      {"RSI up to LastBar", RsiBars(Loaded(1, 1, 200), 15, 14), {15, 200}},

      {"RCI 9, 9", RciBars(kFull, 9, 9), {9, 300}},
      {"RCI P after N", RciBars(kFull, 12, 9), {12, 300}},
      {"RCI P before N", RciBars(kFull, 8, 9), kNone},
      {"RCI N = 2", RciBars(kFull, 2, 2), {2, 300}},
      {"RCI N = 1", RciBars(kFull, 9, 1), kNone},
      {"RCI 1.5 counts 2", RciBars(kFull, 9, 1.5f), {9, 300}},
      {"RCI N = 300", RciBars(kFull, 300, 300), {300, 300}},
      {"RCI N = 301", RciBars(kFull, 400, 301), kNone},
      {"RCI P past LastBar", RciBars(Loaded(1, 1, 100), 120, 9), kNone},
      {"RCI ignores FirstBar", RciBars(Loaded(50, 50, 300), 9, 9), {9, 300}},

      {"Tovin to last", TovinLineBars(120), {1, 120}},
      {"Tovin at most 300", TovinLineBars(100000), {1, 300}},
      {"Tovin last 0", TovinLineBars(0), kNone},
      {"Tovin last negative", TovinLineBars(-4), kNone},
  });
}

// The middle band needs both periods within 1..300. The upper band starts one bar after the later
// of its two windows: 20 and 25 give 26, 24.5 rounds to 24 and gives 25, and P 300 would start at
// 301, past the series.
TEST(WrittenBarsTest, BollingerBands) {
  ExpectSpans({
      {"middle 25, 25", BollingerMiddleBars(25, 25), {25, 300}},
      {"middle needs Q too", BollingerMiddleBars(25, 0), kNone},
      {"middle Q = 301", BollingerMiddleBars(25, 301), kNone},
      {"upper after both windows", BollingerUpperBars(kFull, 20, 25), {26, 300}},
      {"upper after the average", BollingerUpperBars(kFull, 25, 10), {26, 300}},
      {"upper up to LastBar", BollingerUpperBars(Loaded(1, 1, 177), 25, 25), {26, 177}},
      {"upper P = 300", BollingerUpperBars(kFull, 300, 1), kNone},
      {"upper 24.5 counts 24", BollingerUpperBars(kFull, 24.5f, 24.5f), {25, 300}},
      {"upper P = 0", BollingerUpperBars(kFull, 0, 25), kNone},
  });
}

// The rounded periods come back as range_bars, sum_bars and slow_bars. Slow %D starts at P + Q and
// %D one bar later: 9 and 3 give 12 and 13, while 2.5 and 3.5 round to 2 and 4 and give 6 and 7.
// An R beyond P + Q writes neither output, and LastBar 12 leaves slow %D only bar 12.
TEST(WrittenBarsTest, Stochastics) {
  struct StochasticCase {
    const char* rule;
    StochasticWindows actual;
    int range_bars, sum_bars, slow_bars;
    BarSpan percent_d, slow_d;
  };
  const StochasticCase cases[] = {
      {"9, 3, 3", StochasticBars(kFull, 9, 3, 3), 9, 3, 3, {13, 300}, {12, 300}},
      {"2.5, 3.5, 2.5", StochasticBars(kFull, 2.5f, 3.5f, 2.5f), 2, 4, 2, {7, 300}, {6, 300}},
      {"R = P + Q", StochasticBars(kFull, 9, 3, 12), 9, 3, 12, {13, 300}, {12, 300}},
      {"R > P + Q", StochasticBars(kFull, 9, 3, 13), 9, 3, 13, kNone, kNone},
      {"R = 0", StochasticBars(kFull, 9, 3, 0), 9, 3, 0, kNone, kNone},
      {"P + Q = LastBar", StochasticBars(Loaded(1, 1, 12), 9, 3, 3), 9, 3, 3, kNone, {12, 12}},
      {"P + Q past LastBar", StochasticBars(Loaded(1, 1, 11), 9, 3, 3), 9, 3, 3, kNone, kNone},
      {"P + Q past 300", StochasticBars(kFull, 200, 101, 3), 200, 101, 3, kNone, kNone},
      {"LastBar beyond 300",
       StochasticBars(Loaded(1, 1, 5000), 9, 3, 3),
       9,
       3,
       3,
       {13, 300},
       {12, 300}},
      {"P = 301", StochasticBars(kFull, 301, 3, 3), 301, 3, 3, kNone, kNone},
      {"Q = 0", StochasticBars(kFull, 9, 0, 3), 9, 0, 3, kNone, kNone},
  };
  for (const StochasticCase& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(c.actual.range_bars, c.range_bars);
    EXPECT_EQ(c.actual.sum_bars, c.sum_bars);
    EXPECT_EQ(c.actual.slow_bars, c.slow_bars);
    // Both spans go through ExpectSpans with their own labels, so a failure names the output it
    // concerns.
    ExpectSpans({{"%D", c.actual.percent_d, c.percent_d}, {"slow %D", c.actual.slow_d, c.slow_d}});
  }
}

// Each component runs from its first bar to LastBar capped at 300, and writes nothing when LastBar
// is NaN. The index starts at bar 31 in every case shown and ends at its last bar, capped at 300.
TEST(WrittenBarsTest, TradingIndex) {
  ExpectSpans({
      {"component to LastBar", ComponentBars(Loaded(1, 1, 200), kRsi14FirstBar), {15, 200}},
      {"component with LastBar beyond 300",
       ComponentBars(Loaded(1, 1, 5000), kRci9FirstBar),
       {10, 300}},
      {"component past LastBar", ComponentBars(Loaded(1, 1, 20), kPercentR30FirstBar), kNone},
      {"component with LastBar NaN", ComponentBars(Loaded(1, 1, kNaN), kVolumeBalance6FirstBar),
       kNone},
      {"index", TradingIndexBars(300), {31, 300}},
      {"index up to last", TradingIndexBars(31), {31, 31}},
      {"index before bar 31", TradingIndexBars(30), kNone},
      {"index at most 300", TradingIndexBars(5000), {31, 300}},
  });
}

}  // namespace
}  // namespace korvane
