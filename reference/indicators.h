#pragma once

#include "base/series.h"
#include "data/price_series.h"

// Plain versions of the indicator routines: the same arguments and the same contracts as the
// routines of the same names in indicators/moving_average.h, oscillators.h and bands.h, written as
// the rules read, one bar and one window at a time. The bars each writes are those of
// indicators/written_bars.h. Call them qualified: the product routines of the same names are
// found through the argument types as well.

namespace korvane::reference {

void ComputeMovingAverage(float n, Series& out, const Series& src);
void ComputeMaDeviation(const PriceSeries& loaded, float n, const Series& src, const Series& avg,
                        Series& out);
void ComputeVolumeRatio(const PriceSeries& loaded, float n, Series& out);

void ComputeRsi(const PriceSeries& loaded, float p, float n, Series& out, const Series& src);
void ComputeRci(const PriceSeries& loaded, float p, Series& out, float n, const Series& src);
void ComputeTovinLine(const Series& rsi, const Series& rci, int last, Series& out);

void ComputeBollingerBands(const PriceSeries& loaded, float p, float q, float k, Series& upper,
                           const Series& src, Series& mid);
void ComputeWindowStdDev(const Series& src, int from, int to, float& out, float mean);
void ComputeStochastics(const PriceSeries& loaded, float p, float q, float r, Series& D,
                        Series& SD);

}  // namespace korvane::reference
