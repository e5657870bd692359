#pragma once

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// Which bars each indicator writes, for a loaded series and its periods: the one statement of the
// warm-up and window rules that the routines follow. Periods arrive as floats and count as integers
// rounded half to even; a LastBar above 300 counts as 300. A span may still hold bars a routine
// passes over for their values (a zero divisor); the routine's header names those.

// Bars first..last; empty when first > last.
struct BarSpan {
  int first = 1;
  int last = 0;
  bool empty() const { return first > last; }
  bool contains(int bar) const { return bar >= first && bar <= last; }
};

// The last bar an output may be written at: LastBar, at most 300.
int LastWrittenBar(const PriceSeries& loaded);

// ComputeMovingAverage: N to 300; empty for N outside 1..300.
BarSpan MovingAverageBars(float n);

// ComputeMaDeviation: F + N - 1 to LastBar, F the first bar with a non-zero raw Close; empty when
// no raw close is non-zero or N is outside 1..300.
BarSpan MaDeviationBars(const PriceSeries& loaded, float n);

// ComputeVolumeRatio: N + 1 to LastBar; empty when N < 1 or N >= LastBar.
BarSpan VolumeRatioBars(const PriceSeries& loaded, float n);

// ComputeRsi: P + FirstBar - 1 to LastBar (a FirstBar below 1 counts as 1); empty unless N >= 1
// and N + 1 <= P <= 300.
BarSpan RsiBars(const PriceSeries& loaded, float p, float n);

// ComputeRci: P to LastBar; empty unless 2 <= N <= 300 and P >= N.
BarSpan RciBars(const PriceSeries& loaded, float p, float n);

// ComputeTovinLine: 1 to `last`, at most 300.
BarSpan TovinLineBars(int last);

// ComputeBollingerBands: the middle line P to 300, the upper band max(P, Q) + 1 to LastBar; both
// empty unless P and Q are in 1..300.
BarSpan BollingerMiddleBars(float p, float q);
BarSpan BollingerUpperBars(const PriceSeries& loaded, float p, float q);

// ComputeStochastics: the window counts and the bars of %D and slow %D. %D is P + Q + 1 to
// LastBar (bars whose range sum is 0 excepted), slow %D P + Q to LastBar. Both spans are empty
// unless P and Q are in 1..300 and 1 <= R <= P + Q, and when P + Q is past LastBar.
struct StochasticWindows {
  int range_bars = 0;  // P: the window of the highest high and the lowest low
  int sum_bars = 0;    // Q: the window of the %D sums
  int slow_bars = 0;   // R: the values of %D in a slow %D
  BarSpan percent_d;
  BarSpan slow_d;
};
StochasticWindows StochasticBars(const PriceSeries& loaded, float p, float q, float r);

// The trading index components start at these bars and run to LastBar; the index itself is
// written from bar 31.
inline constexpr int kRsi14FirstBar = 15;
inline constexpr int kPsychLine12FirstBar = 13;
inline constexpr int kVwmaExcursion13FirstBar = 13;
inline constexpr int kTurnoverGap4x13FirstBar = 13;
inline constexpr int kVwmaGap4x13FirstBar = 13;
inline constexpr int kPercentR30FirstBar = 31;
inline constexpr int kMaGap26FirstBar = 27;
inline constexpr int kRci9FirstBar = 10;
inline constexpr int kVolumeBalance6FirstBar = 7;
inline constexpr int kTradingIndexFirstBar = 31;

// A component starting at `first_bar`: first_bar to LastBar.
BarSpan ComponentBars(const PriceSeries& loaded, int first_bar);

// CombineComponentScores: 31 to `last_bar`, at most 300.
BarSpan TradingIndexBars(int last_bar);

}  // namespace korvane
