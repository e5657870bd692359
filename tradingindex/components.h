#pragma once

#include "data/price_series.h"
#include "tradingindex/trading_index.h"

namespace korvane {

// Computes the nine components from AdjOpen..AdjClose and Volume of bars 1 to the loaded LastBar
// (taken as 300 when larger). Each component is written from its first bar (Rsi14 15,
// PsychLine12 13, VwmaExcursion13 13, TurnoverGap4x13 13, VwmaGap4x13 13, PercentR30 31,
// MaGap26 27, Rci9 10, VolumeBalance6 7) to LastBar; every other slot, and a bar whose division
// has a zero divisor, is 0.
void ComputeTradingIndexComponents(const PriceSeries& loaded, TradingIndexComponents& components);

// The nine component values, in scoring order, that ComputeTradingIndexComponents leaves at `bar`
// (0 to 301; 0 outside a component's bars), computed from the bars up to `bar` alone: the windowed
// components over their windows only, the smoothed components and MaGap26 with their running sums
// and smoothing from bar 1 up to `bar`.
std::array<float, 9> ComputeTradingIndexComponentsAt(const PriceSeries& loaded, int bar);

}  // namespace korvane
