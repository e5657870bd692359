#pragma once

#include <array>

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// The nine component series of the trading index, in scoring order.
struct TradingIndexComponents {
  Series Rsi14{}, PsychLine12{}, VwmaExcursion13{}, TurnoverGap4x13{}, VwmaGap4x13{}, PercentR30{},
      MaGap26{}, Rci9{}, VolumeBalance6{};
};

// Scores the nine components of each bar of `range` within 31..last_bar on their ladders and
// writes 100 minus the mean score into trading_index; every other bar is left as it was.
void CombineComponentScores(Series& trading_index, const TradingIndexComponents& components,
                            int last_bar, BarRange range = kAllBars);

// Computes the components of the loaded, split-adjusted series and combines them into
// trading_index at the bars of `range` within 31..LastBar; reads bars up to the last of those.
void ComputeTradingIndex(const PriceSeries& loaded, Series& trading_index,
                         BarRange range = kAllBars);

}  // namespace korvane
