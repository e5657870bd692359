#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "reference/trading_index.h"
#include "tradingindex/components.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

// A weekly stock series of 300 bars: a few bars before the first trade, then a random walk of
// closes with opens, highs and lows around them and volumes in round lots, split-adjusted before
// bar 120.
PriceSeries RandomWalkSeries() {
  std::mt19937 rng(12345);
  std::normal_distribution<double> step(0.0, 0.03);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  PriceSeries s;
  s.LastBar = 300;
  double price = 1500.0;
  for (int i = 1; i <= 300; ++i) {
    s.Volume[i] = 1.0;
    if (i <= 8) continue;
    const double open = std::round(price);
    price = std::max(1.0, price * std::exp(step(rng)));
    const double close = std::round(price);
    const double high = std::max(open, close) + std::round(price * 0.02 * unit(rng));
    const double low = std::max(1.0, std::min(open, close) - std::round(price * 0.02 * unit(rng)));
    const double split = i < 120 ? 1.5 : 1.0;
    s.AdjOpen[i] = ToFloat(open / split);
    s.AdjHigh[i] = ToFloat(high / split);
    s.AdjLow[i] = ToFloat(low / split);
    s.AdjClose[i] = ToFloat(close / split);
    s.Volume[i] = 1000.0 * std::round(1.0 + 500.0 * unit(rng));
  }
  return s;
}

void BM_ComputeTradingIndex(benchmark::State& state) {
  const PriceSeries series = RandomWalkSeries();
  Series index{};
  for (auto _ : state) {
    ComputeTradingIndex(series, index);
    benchmark::DoNotOptimize(index);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputeTradingIndex);

void BM_ComputeTradingIndexComponents(benchmark::State& state) {
  const PriceSeries series = RandomWalkSeries();
  TradingIndexComponents components;
  for (auto _ : state) {
    ComputeTradingIndexComponents(series, components);
    benchmark::DoNotOptimize(components);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputeTradingIndexComponents);

void BM_CombineComponentScores(benchmark::State& state) {
  const PriceSeries series = RandomWalkSeries();
  TradingIndexComponents components;
  ComputeTradingIndexComponents(series, components);
  Series index{};
  for (auto _ : state) {
    CombineComponentScores(index, components, 300);
    benchmark::DoNotOptimize(index);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CombineComponentScores);

// The one bar a screening run reads, near the end of the series (Arg) or early on.
void BM_ComputeTradingIndexOneBar(benchmark::State& state) {
  const PriceSeries series = RandomWalkSeries();
  const int bar = static_cast<int>(state.range(0));
  Series index{};
  for (auto _ : state) {
    ComputeTradingIndex(series, index, {bar, bar});
    benchmark::DoNotOptimize(index[bar]);
  }
}
BENCHMARK(BM_ComputeTradingIndexOneBar)->Arg(300)->Arg(60);

// The plain reference over the whole series, for comparison.
void BM_ReferenceTradingIndex(benchmark::State& state) {
  const PriceSeries series = RandomWalkSeries();
  Series index{};
  for (auto _ : state) {
    reference::ComputeTradingIndex(series, index);
    benchmark::DoNotOptimize(index);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReferenceTradingIndex);

}  // namespace
}  // namespace korvane
