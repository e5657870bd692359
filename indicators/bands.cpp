#include "indicators/bands.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "indicators/lanes.h"
#include "indicators/moving_average.h"
#include "indicators/written_bars.h"

namespace korvane {

namespace {

int LastBarBound(const PriceSeries& loaded) { return std::min(loaded.last_bar(), kBarCount); }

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

void ComputeBollingerBands(const PriceSeries& loaded, float p, float q, float k, Series& upper,
                           const Series& src, Series& mid) {
  const int average_bars = RoundHalfEven(p);
  const int window_bars = RoundHalfEven(q);
  if (average_bars < 1 || average_bars > kBarCount || window_bars < 1 || window_bars > kBarCount) {
    return;
  }
  ComputeMovingAverage(p, mid, src);

  const int first = std::max(average_bars, window_bars) + 1;
  const int last = LastBarBound(loaded);
  if (first > last) return;

  // Each band bar gets the deviation ComputeWindowStdDev gives. Sixteen bars are summed side by
  // side, each lane adding its window's squares oldest first; the variance sum / count and its
  // square root are quotients and roots of floats, which float arithmetic rounds alike.
  WideSeries wide_src, wide_mid;
  Widen(src, first - window_bars + 1, last, wide_src);
  Widen(mid, first, last, wide_mid);
  const float count = static_cast<float>(window_bars);
  const FloatQuad counts = {count, count, count, count};
  lanes::PaddedSeries<float, kLanes> deviation;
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
      Store(&deviation[t + 2 * i], lanes::Sqrt(variance));
    }
  }
  for (int t = first; t <= last; ++t) {
    upper[t] = ToFloat(mid[t] + static_cast<double>(deviation[t]) * k);
  }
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

void ComputeStochastics(const PriceSeries& loaded, float p, float q, float r, Series& D,
                        Series& SD) {
  const StochasticWindows windows = StochasticBars(loaded, p, q, r);
  if (windows.slow_d.empty()) return;
  const int range_bars = windows.range_bars, sum_bars = windows.sum_bars;
  const int slow_bars = windows.slow_bars;
  const int start = windows.slow_d.first, last = windows.slow_d.last;
  const double slow_divisor = r;

  // Distance of the close above the window low, and the window range, from bar start + 1; the
  // first %D windows also read the bars before it, which count as zero.
  Series above, range;
  for (int i = range_bars + 1; i <= start; ++i) above[i] = range[i] = 0;
  Series highest, lowest;
  int i = start + 1;
  for (; i + 7 <= last; i += 8) {  // eight bars side by side
    const int from = i - range_bars + 1;
    FloatQuad high0 = Load<FloatQuad>(&loaded.AdjHigh[from]);
    FloatQuad high1 = Load<FloatQuad>(&loaded.AdjHigh[from + 4]);
    FloatQuad low0 = Load<FloatQuad>(&loaded.AdjLow[from]);
    FloatQuad low1 = Load<FloatQuad>(&loaded.AdjLow[from + 4]);
    for (int x = from + 1; x <= i; ++x) {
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
  for (; i <= last; ++i) {
    float high = loaded.AdjHigh[i - range_bars + 1];
    float low = loaded.AdjLow[i - range_bars + 1];
    for (int x = i - range_bars + 2; x <= i; ++x) {
      high = loaded.AdjHigh[x] > high ? loaded.AdjHigh[x] : high;
      low = loaded.AdjLow[x] < low ? loaded.AdjLow[x] : low;
    }
    highest[i] = high;
    lowest[i] = low;
  }
  for (int x = start + 1; x <= last; ++x) {
    above[x] = ToFloat(static_cast<double>(loaded.AdjClose[x]) - lowest[x]);
    range[x] = ToFloat(static_cast<double>(highest[x]) - lowest[x]);
  }

  for (int t = start; t <= last; ++t) {
    float above_sum = 0, range_sum = 0;
    for (int x = t - sum_bars + 1; x <= t; ++x) {
      above_sum = ToFloat(above_sum + static_cast<double>(above[x]));
      range_sum = ToFloat(range_sum + static_cast<double>(range[x]));
    }
    if (range_sum != 0) D[t] = ToFloat(static_cast<double>(above_sum) / range_sum * 100);
  }

  for (int t = start; t <= last; ++t) {
    float d_sum = 0;
    for (int x = t - slow_bars + 1; x <= t; ++x) d_sum = ToFloat(d_sum + static_cast<double>(D[x]));
    SD[t] = ToFloat(d_sum / slow_divisor);
  }
}

void ComputeBollingerUpperAt(const PriceSeries& loaded, float p, float q, float k,
                             const Series& src, const Series& mid, int bar, float& upper) {
  const int average_bars = RoundHalfEven(p);
  const int window_bars = RoundHalfEven(q);
  if (average_bars < 1 || average_bars > kBarCount || window_bars < 1 || window_bars > kBarCount) {
    return;
  }
  if (bar < std::max(average_bars, window_bars) + 1 || bar > LastBarBound(loaded)) return;
  // The squares summed in float, oldest first; variance and root are float operations on floats.
  const double mean = mid[bar];
  float sum = 0;
  for (int c = bar - window_bars + 1; c <= bar; ++c) {
    const double d = src[c] - mean;
    sum = ToFloat(sum + d * d);
  }
  const float deviation = std::sqrt(sum / static_cast<float>(window_bars));
  upper = ToFloat(mid[bar] + static_cast<double>(deviation) * k);
}

void ComputeStochasticsBars(const PriceSeries& loaded, float p, float q, float r, int from, int to,
                            Series& D, Series& SD) {
  const StochasticWindows windows = StochasticBars(loaded, p, q, r);
  if (windows.slow_d.empty()) return;
  const int range_bars = windows.range_bars, sum_bars = windows.sum_bars;
  const int slow_bars = windows.slow_bars;
  const int start = windows.slow_d.first, last = windows.slow_d.last;
  from = std::max(from, start);
  to = std::min(to, last);
  if (from > to) return;
  const double slow_divisor = r;

  // %D is needed from the first bar of the first slow window, the ranges from the first bar of
  // that bar's %D window; bars up to `start` hold no range, bars before `start` keep D at zero.
  const int first_d = std::max(from - slow_bars + 1, start);
  const int first_range = std::max(first_d - sum_bars + 1, start + 1);
  Series above{}, range{}, percent_d{};
  for (int i = first_range; i <= to; ++i) {
    float high = loaded.AdjHigh[i - range_bars + 1];
    float low = loaded.AdjLow[i - range_bars + 1];
    for (int x = i - range_bars + 2; x <= i; ++x) {
      high = loaded.AdjHigh[x] > high ? loaded.AdjHigh[x] : high;
      low = loaded.AdjLow[x] < low ? loaded.AdjLow[x] : low;
    }
    above[i] = ToFloat(static_cast<double>(loaded.AdjClose[i]) - low);
    range[i] = ToFloat(static_cast<double>(high) - low);
  }
  for (int t = first_d; t <= to; ++t) {
    float above_sum = 0, range_sum = 0;
    for (int x = t - sum_bars + 1; x <= t; ++x) {
      above_sum = ToFloat(above_sum + static_cast<double>(above[x]));
      range_sum = ToFloat(range_sum + static_cast<double>(range[x]));
    }
    if (range_sum != 0) {
      percent_d[t] = ToFloat(static_cast<double>(above_sum) / range_sum * 100);
      if (t >= from) D[t] = percent_d[t];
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
