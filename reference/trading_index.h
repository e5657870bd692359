#pragma once

#include "base/series.h"
#include "data/price_series.h"
#include "tradingindex/trading_index.h"

// Plain versions of the trading index: the components, their scoring and the index, with the
// contracts of tradingindex/components.h, trading_index.h and score_ladder.h, one bar and one
// window at a time. Call them qualified: the product routines of the same names are found through
// the argument types as well.

namespace korvane::reference {

// Each component reads the loaded AdjOpen..AdjClose and Volume and writes its bars (first bar to
// LastBar, indicators/written_bars.h), 0 where its division has a zero divisor; every other slot
// keeps what it held.
void ComputeRsi14(const PriceSeries& loaded, Series& out);
void ComputePsychLine12(const PriceSeries& loaded, Series& out);
void ComputeVwmaExcursion13(const PriceSeries& loaded, Series& out);
void ComputeTurnoverGap4x13(const PriceSeries& loaded, Series& out);
void ComputeVwmaGap4x13(const PriceSeries& loaded, Series& out);
void ComputePercentR30(const PriceSeries& loaded, Series& out);
void ComputeMaGap26(const PriceSeries& loaded, Series& out);
void ComputeRci9(const PriceSeries& loaded, Series& out);
void ComputeVolumeBalance6(const PriceSeries& loaded, Series& out);

void ComputeTradingIndexComponents(const PriceSeries& loaded, TradingIndexComponents& components);
void CombineComponentScores(Series& trading_index, const TradingIndexComponents& components,
                            int last_bar);
void ComputeTradingIndex(const PriceSeries& loaded, Series& trading_index);

}  // namespace korvane::reference
