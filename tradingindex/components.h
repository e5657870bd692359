#pragma once

#include "base/series.h"
#include "data/price_series.h"
#include "tradingindex/trading_index.h"

namespace korvane {

// Computes the nine components of the loaded, split-adjusted series at the bars of `range` from
// AdjOpen..AdjClose and Volume: each component at its bars (Rsi14 from 15, PsychLine12 13,
// VwmaExcursion13 13, TurnoverGap4x13 13, VwmaGap4x13 13, PercentR30 31, MaGap26 27, Rci9 10,
// VolumeBalance6 7, each to LastBar, taken as 300 when larger) that lie in the range; a bar whose
// division has a zero divisor gets 0. Reads bars up to the last one computed: the windowed
// components their windows, the smoothed components and MaGap26 their running sums from bar 1.
// Every other slot keeps what it held.
void ComputeTradingIndexComponents(const PriceSeries& loaded, TradingIndexComponents& components,
                                   BarRange range = kAllBars);

}  // namespace korvane
