#include "indicators/bands.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "indicators/lanes.h"
#include "indicators/moving_average.h"
#include "indicators/written_bars.h"

namespace korvane {

namespace {

// The bars of `span` that lie in `bars`.
BarSpan Within(BarSpan span, BarRange bars) {
  return {std::max(span.first, bars.from), std::min(span.last, bars.to)};
}

using lanes::DoublePair;
using lanes::FloatQuad;
using lanes::Load;
using lanes::Store;

constexpr int kPairs = 8;  // pairs of bars per group of the deviation sums
constexpr int kLanes = 2 * kPairs;

// A series widened to double; the slots past the last bar read by a group are zero.
using WideSeries = lanes::PaddedSeries<double, kLanes>;

void Widen(const Series& series, int from, int to, WideSeries& wide) {
  for (int i = from; i <= to; ++i) wide[i] = series[i];
  for (int i = to + 1; i < to + kLanes && i < static_cast<int>(wide.size()); ++i) wide[i] = 0;
}

}  // namespace

void ComputeBandDeviations(const PriceSeries& loaded, float p, float q, const Series& src,
                           const Series& mid, Series& deviation, BarRange bars) {
  const BarSpan written = Within(BollingerUpperBars(loaded, p, q), bars);
  if (written.empty()) return;
  const int window_bars = RoundHalfEven(q);
  const int first = written.first;
  const int last = written.last;

  // Each band bar gets the deviation ComputeWindowStdDev gives. Sixteen bars are summed side by
  // side, each lane adding its window's squares oldest first; the variance sum / count and its
  // square root are quotients and roots of floats, which float arithmetic rounds alike.
  WideSeries wide_src, wide_mid;
  Widen(src, first - window_bars + 1, last, wide_src);
  Widen(mid, first, last, wide_mid);
  const float count = static_cast<float>(window_bars);
  const FloatQuad counts = {count, count, count, count};
  lanes::PaddedSeries<float, kLanes> lane_deviation;
  for (int t = first; t <= last; t += kLanes) {
    DoublePair sum[kPairs];
#pragma GCC unroll 8
    for (int i = 0; i < kPairs; ++i) sum[i] = DoublePair{};
    for (int c = t - window_bars + 1; c <= t; ++c) {
#pragma GCC unroll 8
      for (int i = 0; i < kPairs; ++i) {
        const DoublePair d =
            Load<DoublePair>(&wide_src[c + 2 * i]) - Load<DoublePair>(&wide_mid[t + 2 * i]);
        sum[i] = lanes::RoundToFloat(sum[i] + d * d);
      }
    }
#pragma GCC unroll 4
    for (int i = 0; i < kPairs; i += 2) {
      const FloatQuad variance = lanes::Join(sum[i], sum[i + 1]) / counts;
      Store(&lane_deviation[t + 2 * i], lanes::Sqrt(variance));
    }
  }
  std::copy(&lane_deviation[first], &lane_deviation[last] + 1, &deviation[first]);
}

void ComputeUpperBand(const PriceSeries& loaded, float p, float q, float k, const Series& mid,
                      const Series& deviation, Series& upper, BarRange bars) {
  const BarSpan written = Within(BollingerUpperBars(loaded, p, q), bars);
  for (int t = written.first; t <= written.last; ++t) {
    upper[t] = ToFloat(mid[t] + static_cast<double>(deviation[t]) * k);
  }
}

void ComputeBollingerBands(const PriceSeries& loaded, float p, float q, float k, Series& upper,
                           const Series& src, Series& mid, BarRange bars) {
  if (BollingerMiddleBars(p, q).empty()) return;
  ComputeMovingAverage(p, mid, src, bars);
  Series deviation;
  ComputeBandDeviations(loaded, p, q, src, mid, deviation, bars);
  ComputeUpperBand(loaded, p, q, k, mid, deviation, upper, bars);
}

void ComputeWindowStdDev(const Series& src, int from, int to, float& out, float mean) {
  if (from > to || from < 0 || to >= kSeriesSlots) return;
  int count = 0;
  float sum = 0;
  for (int c = from; c <= to; ++c) {
    ++count;
    const double d = static_cast<double>(src[c]) - mean;
    sum = ToFloat(sum + d * d);
  }
  const float variance = ToFloat(static_cast<double>(sum) / count);
  out = ToFloat(std::sqrt(static_cast<double>(variance)));
}

void ComputeStochastics(const PriceSeries& loaded, float p, float q, float r, Series& D, Series& SD,
                        BarRange bars) {
  const StochasticWindows windows = StochasticBars(loaded, p, q, r);
  const BarSpan slow_written = Within(windows.slow_d, bars);
  if (slow_written.empty()) return;
  const int range_bars = windows.range_bars, sum_bars = windows.sum_bars;
  const int slow_bars = windows.slow_bars;
  const int start = windows.slow_d.first;  // P + Q
  const int from = slow_written.first, to = slow_written.last;
  const double slow_divisor = r;

  // %D is needed from the first bar of the first slow window, the ranges from the first bar of
  // that bar's %D window; bars up to `start` hold no range, and %D before start + 1 counts as 0.
  const int first_d = std::max(from - slow_bars + 1, start);
  const int first_range = std::max(first_d - sum_bars + 1, start + 1);
  Series highest, lowest;
  int i = first_range;
  for (; i + 7 <= to; i += 8) {  // eight bars side by side
    const int window = i - range_bars + 1;
    FloatQuad high0 = Load<FloatQuad>(&loaded.AdjHigh[window]);
    FloatQuad high1 = Load<FloatQuad>(&loaded.AdjHigh[window + 4]);
    FloatQuad low0 = Load<FloatQuad>(&loaded.AdjLow[window]);
    FloatQuad low1 = Load<FloatQuad>(&loaded.AdjLow[window + 4]);
    for (int x = window + 1; x <= i; ++x) {
      const FloatQuad h0 = Load<FloatQuad>(&loaded.AdjHigh[x]);
      const FloatQuad h1 = Load<FloatQuad>(&loaded.AdjHigh[x + 4]);
      const FloatQuad l0 = Load<FloatQuad>(&loaded.AdjLow[x]);
      const FloatQuad l1 = Load<FloatQuad>(&loaded.AdjLow[x + 4]);
      high0 = h0 > high0 ? h0 : high0;
      high1 = h1 > high1 ? h1 : high1;
      low0 = l0 < low0 ? l0 : low0;
      low1 = l1 < low1 ? l1 : low1;
    }
    Store(&highest[i], high0);
    Store(&highest[i + 4], high1);
    Store(&lowest[i], low0);
    Store(&lowest[i + 4], low1);
  }
  for (; i <= to; ++i) {
    float high = loaded.AdjHigh[i - range_bars + 1];
    float low = loaded.AdjLow[i - range_bars + 1];
    for (int x = i - range_bars + 2; x <= i; ++x) {
      high = loaded.AdjHigh[x] > high ? loaded.AdjHigh[x] : high;
      low = loaded.AdjLow[x] < low ? loaded.AdjLow[x] : low;
    }
    highest[i] = high;
    lowest[i] = low;
  }
  // Distance of the close above the window low, and the window range; bars before first_range
  // that a %D window reaches count as zero.
  Series above{}, range{}, percent_d{};
  for (int x = first_range; x <= to; ++x) {
    above[x] = ToFloat(static_cast<double>(loaded.AdjClose[x]) - lowest[x]);
    range[x] = ToFloat(static_cast<double>(highest[x]) - lowest[x]);
  }
  for (int t = first_d; t <= to; ++t) {
    float above_sum = 0, range_sum = 0;
    for (int x = t - sum_bars + 1; x <= t; ++x) {
      above_sum = ToFloat(above_sum + static_cast<double>(above[x]));
      range_sum = ToFloat(range_sum + static_cast<double>(range[x]));
    }
    if (range_sum != 0) {
      percent_d[t] = ToFloat(static_cast<double>(above_sum) / range_sum * 100);
      if (t >= from && t > start) D[t] = percent_d[t];
    }
  }
  for (int t = from; t <= to; ++t) {
    float d_sum = 0;
    for (int x = t - slow_bars + 1; x <= t; ++x) {
      d_sum = ToFloat(d_sum + static_cast<double>(percent_d[x]));
    }
    SD[t] = ToFloat(d_sum / slow_divisor);
  }
}

}  // namespace korvane
