#pragma once

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// Middle line (p-bar moving average of src, bars p to 300) and the band k population standard
// deviations (over q bars, about the middle line) above it, bars max(p, q) + 1 to LastBar.
void ComputeBollingerBands(const PriceSeries& loaded, float p, float q, float k, Series& upper,
                           const Series& src, Series& mid);

// Population standard deviation of src bars from..to about `mean` into `out`; `out` is left as it
// was when from > to.
void ComputeWindowStdDev(const Series& src, int from, int to, float& out, float mean);

// Slow stochastics of the loaded adjusted high, low and close: %D (D) bars p + q + 1 to LastBar
// except where the summed range is zero, slow %D (SD) bars p + q to LastBar.
void ComputeStochastics(const PriceSeries& loaded, float p, float q, float r, Series& D,
                        Series& SD);

}  // namespace korvane
