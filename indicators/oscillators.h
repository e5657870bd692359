#pragma once

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// RSI over n price changes with simple averages: writes out bars p + FirstBar - 1 to LastBar.
void ComputeRsi(const PriceSeries& loaded, float p, float n, Series& out, const Series& src);

// Rank correlation index over n bars: writes out bars p to LastBar.
void ComputeRci(const PriceSeries& loaded, float p, Series& out, float n, const Series& src);

// The iterative quicksort the RCI ranks with: sorts values 1..n into descending order and moves
// tags along; equal values end in the order its exact steps leave them.
void RankSortDescending(int n, Series& values, Series& tags);

// (rsi + (rci + 100) / 2) / 2 for bars 1 to last.
void ComputeTovinLine(const Series& rsi, const Series& rci, int last, Series& out);

}  // namespace korvane
