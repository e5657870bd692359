#pragma once

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// Periods and first bars arrive as floats and count as integers rounded half to even (N, P);
// where a period divides, its own value is used. A LastBar above 300 counts as 300. Each routine
// writes the bars its contract lists that lie in `bars` (indicators/written_bars.h states which),
// with the values the whole computation gives there; every other bar keeps what it held.

// RSI over the N price changes into each bar, with simple float sums of the up and down moves:
// out(b) = 100 / Q, Q = D / U + 1, D = down / n, U = up / n (0.000001f when U is 0). Writes out
// bars P + FirstBar - 1 to LastBar (a FirstBar below 1 counts as 1). Needs N >= 1 and
// N + 1 <= P <= 300, so that no window reaches before bar 1; otherwise writes nothing.
void ComputeRsi(const PriceSeries& loaded, float p, float n, Series& out, const Series& src,
                BarRange bars = kAllBars);

// Rank correlation index of the N bars ending at each bar, ranked as RankSortDescending ranks:
// out(j) = -1 * (1 - 6 * S / (n * (n * n - 1))) * 100, S the float sum of (tag(v) - v)^2. Writes
// out bars P to LastBar (windows before FirstBar hold the zero closes there). Needs
// 2 <= N <= 300 and P >= N; otherwise writes nothing.
void ComputeRci(const PriceSeries& loaded, float p, Series& out, float n, const Series& src,
                BarRange bars = kAllBars);

// The iterative quicksort the RCI ranks with: sorts values 1..n into descending order and moves
// tags along; equal values end in the order its exact steps leave them. Reads and writes only
// slots 1..n; an n outside 2..300 leaves both series alone (n = 1 would change nothing anyway).
void RankSortDescending(int n, Series& values, Series& tags);

// (rsi + (rci + 100) / 2) / 2, formed in double and rounded once, for bars 1 to last (at most
// 300; nothing for last < 1).
void ComputeTovinLine(const Series& rsi, const Series& rci, int last, Series& out,
                      BarRange bars = kAllBars);

// The Tovin line of one bar from its RSI and RCI, as ComputeTovinLine forms it.
inline float TovinLineValue(float rsi, float rci) {
  return ToFloat((static_cast<double>(rsi) + (static_cast<double>(rci) + 100) / 2) / 2);
}

}  // namespace korvane
