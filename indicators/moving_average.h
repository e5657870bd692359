#pragma once

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// Routines that read the loaded stock's arrays or its LastBar take the loaded PriceSeries first;
// the other arguments follow in the order of the routine's contract. Periods arrive as floats and
// are rounded half to even where they serve as counts or bar numbers.

// n-bar simple moving average of `src`, carried as a running float sum from bar 1. Writes out bars
// n to 300 (not LastBar); every other bar of `out` is left as it was.
void ComputeMovingAverage(float n, Series& out, const Series& src);

// Percent deviation of `src` from `avg` (an n-bar average of src): writes out bars F + n - 1 to
// LastBar, F the first bar with a non-zero raw Close; a bar with a zero average is skipped.
void ComputeMaDeviation(const PriceSeries& loaded, float n, const Series& src, const Series& avg,
                        Series& out);

// Volume of each bar over the mean volume of the n bars before it: writes out bars n + 1 to
// LastBar.
void ComputeVolumeRatio(const PriceSeries& loaded, float n, Series& out);

}  // namespace korvane
