#pragma once

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// Routines that read the loaded stock's arrays or its LastBar take the loaded PriceSeries first;
// the other arguments follow in the order of the routine's contract. A period n arrives as a
// float: as a count of bars it is N = n rounded half to even, as a divisor its own value is used.
// A LastBar above 300 counts as 300. Every bar an output does not list keeps what it held.

// n-bar simple moving average of `src`, carried as a running float sum from bar 1 (each of the
// first N additions rounded to float, then one rounding per bar of (sum - src(j - N)) + src(j)).
// Writes out bars N to 300, not LastBar. N outside 1..300 (0, negative, NaN, huge) writes nothing.
void ComputeMovingAverage(float n, Series& out, const Series& src);

// Percent deviation (src - avg) / avg * 100 of `src` from `avg` (the caller's N-bar average of
// src): writes out bars F + N - 1 to LastBar, F the first bar with a non-zero raw Close. A bar
// whose average is zero, or whose result does not fit in a float, keeps its value. Writes nothing
// when no raw close is non-zero or N is outside 1..300.
void ComputeMaDeviation(const PriceSeries& loaded, float n, const Series& src, const Series& avg,
                        Series& out);

// Volume of each bar over the float mean of the N raw volumes before it (the volume sum is kept
// in double): writes out bars N + 1 to LastBar. Writes nothing when N < 1 or N >= LastBar.
void ComputeVolumeRatio(const PriceSeries& loaded, float n, Series& out);

// Fast paths for a caller that reads a few bars: each writes only the bars it names, with exactly
// the values the routine above writes there, and leaves the same bars alone that it leaves.

// ComputeMovingAverage restricted to bars from..to: writes out bars max(N, from) to min(to, 300).
// The running sum still starts at bar 1 and stops at bar `to`.
void ComputeMovingAverageBars(float n, Series& out, const Series& src, int from, int to);

// Two ComputeMovingAverageBars over the same source and bars in one pass (the two running sums
// are independent, so their steps overlap): the same values as two separate calls.
void ComputeMovingAverageBars(float n1, Series& out1, float n2, Series& out2, const Series& src,
                              int from, int to);

// ComputeMaDeviation at `bar` alone: writes `out` when that routine writes the bar.
void ComputeMaDeviationAt(const PriceSeries& loaded, float n, const Series& src, const Series& avg,
                          int bar, float& out);

// ComputeVolumeRatio at `bar` alone: writes `out` when that routine writes the bar. The volume sum
// runs from bar 1 up to bar - 1.
void ComputeVolumeRatioAt(const PriceSeries& loaded, float n, int bar, float& out);

}  // namespace korvane
