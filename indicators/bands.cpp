#include "indicators/bands.h"

#include <algorithm>
#include <cmath>

#include "indicators/moving_average.h"

namespace korvane {

namespace {

int LastBarBound(const PriceSeries& loaded) { return std::min(loaded.last_bar(), kBarCount); }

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
  Series deviation;  // only slots first..last are written and read
  for (int t = first; t <= last; ++t) {
    deviation[t] = 0;
    ComputeWindowStdDev(src, t - window_bars + 1, t, deviation[t], mid[t]);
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
  const int range_bars = RoundHalfEven(p);
  const int sum_bars = RoundHalfEven(q);
  const int slow_bars = RoundHalfEven(r);
  if (range_bars < 1 || range_bars > kBarCount || sum_bars < 1 || sum_bars > kBarCount) return;
  const int start = range_bars + sum_bars;
  if (slow_bars < 1 || slow_bars > start) return;
  const int last = LastBarBound(loaded);
  if (start > last) return;
  const double slow_divisor = r;

  // Distance of the close above the window low, and the window range, from bar start + 1; the
  // first %D windows also read the bars before it, which count as zero.
  Series above, range;
  for (int i = range_bars + 1; i <= start; ++i) above[i] = range[i] = 0;
  for (int i = start + 1; i <= last; ++i) {
    float highest = loaded.AdjHigh[i - range_bars + 1];
    float lowest = loaded.AdjLow[i - range_bars + 1];
    for (int x = i - range_bars + 2; x <= i; ++x) {
      if (loaded.AdjHigh[x] > highest) highest = loaded.AdjHigh[x];
      if (loaded.AdjLow[x] < lowest) lowest = loaded.AdjLow[x];
    }
    above[i] = ToFloat(static_cast<double>(loaded.AdjClose[i]) - lowest);
    range[i] = ToFloat(static_cast<double>(highest) - lowest);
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

}  // namespace korvane
