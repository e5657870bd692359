#pragma once

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// Periods arrive as floats and count as integers rounded half to even (P, Q, R); where a period
// divides, its own value is used. A LastBar above 300 counts as 300. Each routine writes the bars
// its contract lists that lie in `bars` (indicators/written_bars.h states which), with the values
// the whole computation gives there; every other bar keeps what it held.

// Middle line: ComputeMovingAverage(p, mid, src), bars P to 300. Upper band: mid + sd * k for
// bars max(P, Q) + 1 to LastBar, sd the ComputeWindowStdDev of src over the Q bars ending at the
// bar, about mid. Needs P and Q in 1..300; otherwise writes neither series.
void ComputeBollingerBands(const PriceSeries& loaded, float p, float q, float k, Series& upper,
                           const Series& src, Series& mid, BarRange bars = kAllBars);

// The two steps of the upper band, for a caller that draws several bands about one middle line:
// the deviations sd of the band bars in `bars` from `mid` as ComputeBollingerBands leaves it
// there, and upper = mid + sd * k at those bars.
void ComputeBandDeviations(const PriceSeries& loaded, float p, float q, const Series& src,
                           const Series& mid, Series& deviation, BarRange bars);
void ComputeUpperBand(const PriceSeries& loaded, float p, float q, float k, const Series& mid,
                      const Series& deviation, Series& upper, BarRange bars);

// Population standard deviation of src bars from..to about `mean` into `out`: the squares summed
// in float, oldest first, sum / count rounded to float before the root. `out` is left as it was
// when from > to or the window reaches outside slots 0..301.
void ComputeWindowStdDev(const Series& src, int from, int to, float& out, float mean);

// Slow stochastics of the loaded AdjHigh, AdjLow and AdjClose. %D (D) = N / M * 100, N and M the
// float sums over Q bars of close - lowest low and highest high - lowest low of the P-bar window:
// bars P + Q + 1 to LastBar, except where M is 0 (D(P + Q) is never written). Slow %D (SD) = the
// float sum of the R values of %D ending at the bar divided by r, %D counting as 0 on the bars
// where it is not computed: bars P + Q to LastBar. Needs P and Q in 1..300 and 1 <= R <= P + Q;
// otherwise writes nothing.
void ComputeStochastics(const PriceSeries& loaded, float p, float q, float r, Series& D, Series& SD,
                        BarRange bars = kAllBars);

}  // namespace korvane
