// Each indicator routine over one 300-bar daily series, and the whole set one screened stock needs
// (the criteria and the results row together).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "base/series.h"
#include "data/price_series.h"
#include "indicators/bands.h"
#include "indicators/moving_average.h"
#include "indicators/oscillators.h"

namespace korvane {
namespace {

// A random walk of prices around 1000 with volumes, all 300 bars filled.
struct Stock {
  // Bars 1 to kBarCount are filled with the raw and adjusted prices equal, so split adjustment
  // changes nothing here; FirstBar and LastBar are set only after the loop.
  PriceSeries loaded;
  // The typical price (adjusted high + low + close) / 3 of each bar, which the Bollinger band and
  // window deviation benchmarks take as their source instead of the close.
  Series typical{};
};

// Builds the series once, on first call, through a function-local static filled by a lambda, so
// every benchmark reads the same bars and none pays for generating them inside its timed loop.
const Stock& TheStock() {
  static const Stock stock = [] {
    Stock s;
    // A fixed seed gives the same walk on every run, so timings of different builds see identical
    // data.
    uint32_t state = 12345;
    auto next = [&state] {
      // A linear congruential step that wraps modulo 2^32 through unsigned overflow; the top 24
      // bits divided by 2^24 give a value from 0 up to just below 1.
      state = state * 1664525u + 1013904223u;
      return static_cast<double>(state >> 8) / (1u << 24);  // 0 .. 1
    };
    double close = 1000;
    for (int j = 1; j <= kBarCount; ++j) {
      const double open = close;
      // Each close moves from -3% to just under +3% of its open: 0.97 + 0.06 * next() spans 0.97
      // to 1.03.
      close = open * (0.97 + 0.06 * next());
      // The high lies up to 2% above the larger of open and close, and the low up to 2% below the
      // smaller, so low <= open, close <= high on every bar.
      const double high = std::max(open, close) * (1 + 0.02 * next());
      const double low = std::min(open, close) * (1 - 0.02 * next());
      PriceSeries& p = s.loaded;
      p.Open[j] = p.AdjOpen[j] = static_cast<float>(open);
      p.High[j] = p.AdjHigh[j] = static_cast<float>(high);
      p.Low[j] = p.AdjLow[j] = static_cast<float>(low);
      p.Close[j] = p.AdjClose[j] = static_cast<float>(close);
      // The int cast truncates, giving whole volumes from 1000 to 100999.
      p.Volume[j] = static_cast<double>(static_cast<int>(1000 + 100000 * next()));
      // Computed from the stored float prices, not from the doubles of the walk, so it matches
      // what an indicator reading the series would see.
      s.typical[j] = ToFloat((static_cast<double>(p.AdjHigh[j]) + p.AdjLow[j] + p.AdjClose[j]) / 3);
    }
    s.loaded.LastBar = kBarCount;
    s.loaded.FirstBar = 1;
    return s;
  }();
  return stock;
}

void BM_MovingAverage25(benchmark::State& state) {
  const Stock& s = TheStock();
  Series out{};
  for (auto _ : state) {
    // The output series is reused across iterations; DoNotOptimize keeps the otherwise unread
    // result from being optimised away.
    ComputeMovingAverage(25, out, s.loaded.AdjClose);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MovingAverage25);

void BM_MaDeviation25(benchmark::State& state) {
  const Stock& s = TheStock();
  Series avg{}, out{};
  // The average is computed once, outside the timed loop, so only the deviation is measured.
  ComputeMovingAverage(25, avg, s.loaded.AdjClose);
  for (auto _ : state) {
    ComputeMaDeviation(s.loaded, 25, s.loaded.AdjClose, avg, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MaDeviation25);

void BM_VolumeRatio5(benchmark::State& state) {
  const Stock& s = TheStock();
  Series out{};
  for (auto _ : state) {
    ComputeVolumeRatio(s.loaded, 5, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_VolumeRatio5);

void BM_Rsi14(benchmark::State& state) {
  const Stock& s = TheStock();
  Series out{};
  for (auto _ : state) {
    ComputeRsi(s.loaded, 15, 14, out, s.loaded.AdjClose);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Rsi14);

void BM_Rci9(benchmark::State& state) {
  const Stock& s = TheStock();
  Series out{};
  for (auto _ : state) {
    ComputeRci(s.loaded, 9, out, 9, s.loaded.AdjClose);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_Rci9);

// One sort of the first n closes, as the RCI sorts a window that holds equal values.
void BM_RankSortDescending(benchmark::State& state) {
  const Stock& s = TheStock();
  // Run with 9 (the RCI window of BM_Rci9) and with 300 (the whole series).
  const int n = static_cast<int>(state.range(0));
  Series values{}, tags{};
  for (auto _ : state) {
    // The refill sits inside the timed loop, so each sort starts from the same order and the
    // copy's cost is part of the timing.
    for (int k = 1; k <= n; ++k) {
      values[k] = s.loaded.AdjClose[k];
      // Each tag is its bar number, 1 to n.
      tags[k] = static_cast<float>(k);
    }
    RankSortDescending(n, values, tags);
    benchmark::DoNotOptimize(tags);
  }
}
BENCHMARK(BM_RankSortDescending)->Arg(9)->Arg(300);

void BM_TovinLine(benchmark::State& state) {
  const Stock& s = TheStock();
  Series rsi{}, rci{}, out{};
  // RSI and RCI are computed once before the loop, so only their combination is timed.
  ComputeRsi(s.loaded, 15, 14, rsi, s.loaded.AdjClose);
  ComputeRci(s.loaded, 9, rci, 9, s.loaded.AdjClose);
  for (auto _ : state) {
    ComputeTovinLine(rsi, rci, kBarCount, out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_TovinLine);

void BM_BollingerBand25(benchmark::State& state) {
  const Stock& s = TheStock();
  Series upper{}, mid{};
  for (auto _ : state) {
    ComputeBollingerBands(s.loaded, 25, 25, 2, upper, s.typical, mid);
    benchmark::DoNotOptimize(upper);
    benchmark::DoNotOptimize(mid);
  }
}
BENCHMARK(BM_BollingerBand25);

void BM_WindowStdDev25(benchmark::State& state) {
  const Stock& s = TheStock();
  float out = 0;
  for (auto _ : state) {
    // Bars 276 to 300 make a 25-bar window: 300 - 276 + 1 = 25.
    ComputeWindowStdDev(s.typical, 276, 300, out, 1000.0f);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WindowStdDev25);

void BM_Stochastics933(benchmark::State& state) {
  const Stock& s = TheStock();
  Series d{}, slow{};
  for (auto _ : state) {
    ComputeStochastics(s.loaded, 9, 3, 3, d, slow);
    benchmark::DoNotOptimize(d);
    benchmark::DoNotOptimize(slow);
  }
}
BENCHMARK(BM_Stochastics933);

// Every indicator one passing stock needs with all criteria ticked: the results row (5- and
// 25-bar averages, deviation, volume ratio, RSI, RCI, Tovin line) and the criteria (three
// Bollinger bands, stochastics).
void BM_WholeStock(benchmark::State& state) {
  const Stock& s = TheStock();
  const PriceSeries& p = s.loaded;
  // Every output lives outside the loop, so no series is allocated or zeroed per iteration.
  Series ma5{}, ma25{}, dev{}, ratio{}, rsi{}, rci{}, tovin{}, mid{}, upper1{}, upper2{}, upper3{},
      d{}, slow{};
  for (auto _ : state) {
    ComputeMovingAverage(5, ma5, p.AdjClose);
    ComputeMovingAverage(25, ma25, p.AdjClose);
    ComputeMaDeviation(p, 25, p.AdjClose, ma25, dev);
    ComputeVolumeRatio(p, 5, ratio);
    ComputeRsi(p, 15, 14, rsi, p.AdjClose);
    ComputeRci(p, 9, rci, 9, p.AdjClose);
    ComputeTovinLine(rsi, rci, kBarCount, tovin);
    // The three band calls differ only in the fourth argument (3, 2, 1) and the upper series; all
    // pass the same mid series.
    ComputeBollingerBands(p, 25, 25, 3, upper3, s.typical, mid);
    ComputeBollingerBands(p, 25, 25, 2, upper2, s.typical, mid);
    ComputeBollingerBands(p, 25, 25, 1, upper1, s.typical, mid);
    ComputeStochastics(p, 9, 3, 3, d, slow);
    benchmark::DoNotOptimize(tovin);
    benchmark::DoNotOptimize(dev);
    benchmark::DoNotOptimize(ratio);
    benchmark::DoNotOptimize(ma5);
    benchmark::DoNotOptimize(upper1);
    benchmark::DoNotOptimize(upper2);
    benchmark::DoNotOptimize(upper3);
    benchmark::DoNotOptimize(slow);
  }
}
BENCHMARK(BM_WholeStock);

// The same values where a screening run on bar 300 reads them: the averages of bars 298 to 300
// with their running sums, the others at bar 300 (the prices here have fractions, so the averages
// take the running sums, not the plain window sums).
void BM_WholeStockAtBar(benchmark::State& state) {
  const Stock& s = TheStock();
  const PriceSeries& p = s.loaded;
  // The last bar, where a screening run reads its values.
  constexpr int b = kBarCount;
  // A one-bar range: only bar b is computed.
  constexpr BarRange bar = {b, b};
  Series ma5{}, ma25{}, dev{}, ratio{}, rsi{}, rci{}, mid{}, deviation{}, upper1{}, upper2{},
      upper3{}, d{}, slow{};
  for (auto _ : state) {
    // Both averages in one call over bars b - 2 to b, three bars.
    ComputeMovingAverages(5, ma5, 25, ma25, p.AdjClose, {b - 2, b});
    ComputeMaDeviation(p, 25, p.AdjClose, ma25, dev, bar);
    ComputeVolumeRatio(p, 5, ratio, bar);
    ComputeRsi(p, 15, 14, rsi, p.AdjClose, bar);
    ComputeRci(p, 9, rci, 9, p.AdjClose, bar);
    // The Tovin value comes straight from the two bar values, with no series pass.
    const float tovin = TovinLineValue(rsi[b], rci[b]);
    // The middle band's average over six bars, b - 5 to b.
    ComputeMovingAverage(25, mid, s.typical, {b - 5, b});
    // Deviations for the last two bars, which the one-sigma upper band below also spans.
    ComputeBandDeviations(p, 25, 25, s.typical, mid, deviation, {b - 1, b});
    ComputeUpperBand(p, 25, 25, 3, mid, deviation, upper3, bar);
    ComputeUpperBand(p, 25, 25, 2, mid, deviation, upper2, bar);
    // Unlike the 2- and 3-sigma bands, this one covers bars b - 1 and b.
    ComputeUpperBand(p, 25, 25, 1, mid, deviation, upper1, {b - 1, b});
    // Stochastics over the last two bars.
    ComputeStochastics(p, 9, 3, 3, d, slow, {b - 1, b});
    benchmark::DoNotOptimize(tovin);
    benchmark::DoNotOptimize(dev);
    benchmark::DoNotOptimize(ratio);
    benchmark::DoNotOptimize(ma5);
    benchmark::DoNotOptimize(upper1);
    benchmark::DoNotOptimize(upper2);
    benchmark::DoNotOptimize(upper3);
    benchmark::DoNotOptimize(slow);
  }
}
BENCHMARK(BM_WholeStockAtBar);

}  // namespace
}  // namespace korvane
