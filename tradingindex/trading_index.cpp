/*
 * Clamps the requested bars to 31 through the last written bar, computes the components over just
 * those bars, then scores them into trading_index.
 */
#include "tradingindex/trading_index.h"

#include <algorithm>

#include "indicators/written_bars.h"
#include "tradingindex/components.h"

namespace korvane {

void ComputeTradingIndex(const PriceSeries& loaded, Series& trading_index, BarRange range) {
  const BarRange scored = {std::max(range.from, kTradingIndexFirstBar),
                           std::min(range.to, LastWrittenBar(loaded))};
  // An empty range writes nothing.
  if (scored.from > scored.to) return;
  TradingIndexComponents components;
  ComputeTradingIndexComponents(loaded, components, scored);
  CombineComponentScores(trading_index, components, scored.to, scored);
}

}  // namespace korvane
