#pragma once

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// Periods arrive as floats and count as integers rounded half to even (P, Q, R); where a period
// divides, its own value is used. A LastBar above 300 counts as 300. Every bar an output does not
// list keeps what it held.

// Middle line: ComputeMovingAverage(p, mid, src), bars P to 300. Upper band: mid + sd * k for
// bars max(P, Q) + 1 to LastBar, sd the ComputeWindowStdDev of src over the Q bars ending at the
// bar, about mid. Needs P and Q in 1..300; otherwise writes neither series.
void ComputeBollingerBands(const PriceSeries& loaded, float p, float q, float k, Series& upper,
                           const Series& src, Series& mid);

// Population standard deviation of src bars from..to about `mean` into `out`: the squares summed
// in float, oldest first, sum / count rounded to float before the root. `out` is left as it was
// when from > to or the window reaches outside slots 0..301.
void ComputeWindowStdDev(const Series& src, int from, int to, float& out, float mean);

// Slow stochastics of the loaded AdjHigh, AdjLow and AdjClose. %D (D) = N / M * 100, N and M the
// float sums over Q bars of close - lowest low and highest high - lowest low of the P-bar window:
// bars P + Q + 1 to LastBar, except where M is 0 (D(P + Q) is never written). Slow %D (SD) = the
// float sum of the R values of D ending at the bar, as D holds them then, divided by r: bars
// P + Q to LastBar. Needs P and Q in 1..300 and 1 <= R <= P + Q; otherwise writes nothing.
void ComputeStochastics(const PriceSeries& loaded, float p, float q, float r, Series& D,
                        Series& SD);

// Fast paths for a caller that reads a few bars, with exactly the values of the routines above.

// The upper band ComputeBollingerBands writes at `bar`, from the middle line `mid` that its
// ComputeMovingAverage(p, mid, src) leaves there (only mid(bar) is read). Writes `upper` when that
// routine writes the bar; the middle line is the caller's.
void ComputeBollingerUpperAt(const PriceSeries& loaded, float p, float q, float k,
                             const Series& src, const Series& mid, int bar, float& upper);

// ComputeStochastics restricted to bars from..to, as it writes them into D and SD series that held
// zeros before: writes D and SD at those bars where that routine writes them, and no other bar.
// The %D values an SD window reads before `from` are formed inside.
void ComputeStochasticsBars(const PriceSeries& loaded, float p, float q, float r, int from, int to,
                            Series& D, Series& SD);

}  // namespace korvane
