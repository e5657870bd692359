#pragma once

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// Routines that read the loaded stock's arrays or its LastBar take the loaded PriceSeries first;
// the other arguments follow in the order of the routine's contract, the bars asked for last. A
// period n arrives as a float: as a count of bars it is N = n rounded half to even, as a divisor
// its own value is used. A LastBar above 300 counts as 300. Each routine writes the bars its
// contract lists that lie in `bars` (indicators/written_bars.h states which), with the values the
// whole computation gives there; every other bar keeps what it held.

// n-bar simple moving average of `src`, carried as a running float sum from bar 1 (each of the
// first N additions rounded to float, then one rounding per bar of (sum - src(j - N)) + src(j)).
// Writes bars N to 300, not LastBar; nothing for N outside 1..300 (0, negative, NaN, huge). Reads
// src up to the last bar written.
void ComputeMovingAverage(float n, Series& out, const Series& src, BarRange bars = kAllBars);

// Two moving averages of the same source and bars in one pass (the two running sums are
// independent, so their steps overlap): the same values as two separate calls.
void ComputeMovingAverages(float n1, Series& out1, float n2, Series& out2, const Series& src,
                           BarRange bars = kAllBars);

// Percent deviation (src - avg) / avg * 100 of `src` from `avg` (the caller's N-bar average of
// src): bars F + N - 1 to LastBar, F the first bar with a non-zero raw Close. A bar whose average
// is zero, or whose result does not fit in a float, keeps its value. Nothing when no raw close is
// non-zero or N is outside 1..300.
void ComputeMaDeviation(const PriceSeries& loaded, float n, const Series& src, const Series& avg,
                        Series& out, BarRange bars = kAllBars);

// Volume of each bar over the float mean of the N raw volumes before it (the volume sum is kept in
// double, carried from bar 1): bars N + 1 to LastBar; nothing when N < 1 or N >= LastBar.
void ComputeVolumeRatio(const PriceSeries& loaded, float n, Series& out, BarRange bars = kAllBars);

}  // namespace korvane
