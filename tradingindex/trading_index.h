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

// Scores the nine components of bars 31 to last_bar on their ladders and writes 100 minus the mean
// score into trading_index; every other bar is left as it was.
void CombineComponentScores(Series& trading_index, const TradingIndexComponents& components,
                            int last_bar);

// Computes the components of the loaded, split-adjusted series and combines them into
// trading_index (bars 31 to the loaded LastBar).
void ComputeTradingIndex(const PriceSeries& loaded, Series& trading_index);

// 100 minus the mean score of nine component values of one bar, in scoring order: the value
// CombineComponentScores writes for a bar whose components hold these values.
float CombineComponentScoresOfBar(const std::array<float, 9>& values);

// The trading index of `bar` alone: writes `value` with what ComputeTradingIndex writes at `bar`
// when it writes that bar (31 to the loaded LastBar), and leaves it otherwise. Reads bars up to
// `bar` only.
void ComputeTradingIndexAt(const PriceSeries& loaded, int bar, float& value);

}  // namespace korvane
