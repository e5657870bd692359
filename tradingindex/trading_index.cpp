#include "tradingindex/trading_index.h"

#include <algorithm>

#include "tradingindex/components.h"

namespace korvane {

void ComputeTradingIndex(const PriceSeries& loaded, Series& trading_index) {
  TradingIndexComponents components;
  ComputeTradingIndexComponents(loaded, components);
  CombineComponentScores(trading_index, components, loaded.last_bar());
}

void ComputeTradingIndexAt(const PriceSeries& loaded, int bar, float& value) {
  if (bar < 31 || bar > std::min(loaded.last_bar(), kBarCount)) return;
  value = CombineComponentScoresOfBar(ComputeTradingIndexComponentsAt(loaded, bar));
}

}  // namespace korvane
