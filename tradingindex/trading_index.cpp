#include "tradingindex/trading_index.h"

#include "tradingindex/components.h"

namespace korvane {

void ComputeTradingIndex(const PriceSeries& loaded, Series& trading_index) {
  TradingIndexComponents components;
  ComputeTradingIndexComponents(loaded, components);
  CombineComponentScores(trading_index, components, loaded.last_bar());
}

}  // namespace korvane
