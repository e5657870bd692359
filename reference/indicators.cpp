/*
 * Computes per-bar indicators into Series slots from bar 1: a moving average, the percent gap from
 * it, a volume ratio, RSI, RCI, the Tovin line that blends RSI and RCI, Bollinger upper bands with
 * their middle line, and stochastic %D and slow %D. Each routine takes the span it writes from a
 * bars helper and leaves every other slot as it was. Intermediates are formed in double and passed
 * through ToFloat before they are stored, so results depend on that rounding order. The Tovin line
 * needs RSI and RCI computed first; the Bollinger routine computes its own middle line.
 */
#include "reference/indicators.h"

#include <cmath>

#include "indicators/oscillators.h"
#include "indicators/written_bars.h"

namespace korvane::reference {

void ComputeMovingAverage(float n, Series& out, const Series& src) {
  const BarSpan bars = MovingAverageBars(n);
  // The window length is n rounded half-even, but every divisor below is n itself.
  const int count = RoundHalfEven(n);
  // One float sum carried from bar 1: the first N bars added, then each bar in and the oldest out.
  float sum = 0;
  for (int j = 1; j <= bars.last; ++j) {
    if (j <= count) {
      sum = ToFloat(static_cast<double>(sum) + src[j]);
    } else {
      // Past the first count bars the sum holds src[j-count+1..j]; with count 5, bar 6 drops
      // src[1] and adds src[6].
      sum = ToFloat((static_cast<double>(sum) - src[j - count]) + src[j]);
    }
    // Bars before bars.first still feed the sum but are not written.
    if (j >= bars.first) out[j] = ToFloat(sum / static_cast<double>(n));
  }
}

void ComputeMaDeviation(const PriceSeries& loaded, float n, const Series& src, const Series& avg,
                        Series& out) {
  const BarSpan bars = MaDeviationBars(loaded, n);
  // A zero average, or a result beyond the float range, keeps the bar.
  for (int i = bars.first; i <= bars.last; ++i) {
    if (avg[i] == 0) continue;
    // Percent of src above the average: a src of 110 over an average of 100 gives 10.
    const float deviation = ToFloat((static_cast<double>(src[i]) - avg[i]) / avg[i] * 100);
    if (std::isfinite(deviation)) out[i] = deviation;
  }
}

void ComputeVolumeRatio(const PriceSeries& loaded, float n, Series& out) {
  const BarSpan bars = VolumeRatioBars(loaded, n);
  const int count = RoundHalfEven(n);
  // The double sum of the N volumes before bar j, carried from bar 1.
  double sum = 0;
  for (int j = 1; j <= bars.last; ++j) {
    // The ratio is taken before bar j joins the sum, so bar j's volume is compared with the mean
    // of the count bars before it: with n 5, a previous sum of 500 and a volume of 150, the result
    // is 1.5.
    if (j >= bars.first) {
      const float mean = ToFloat(sum / static_cast<double>(n));
      out[j] = ToFloat(loaded.Volume[j] / mean);
    }
    if (j <= count) {
      sum = sum + loaded.Volume[j];
    } else {
      sum = (sum - loaded.Volume[j - count]) + loaded.Volume[j];
    }
  }
}

void ComputeRsi(const PriceSeries& loaded, float p, float n, Series& out, const Series& src) {
  const BarSpan bars = RsiBars(loaded, p, n);
  const int count = RoundHalfEven(n);
  for (int b = bars.first; b <= bars.last; ++b) {
    // The N changes into bar b, each added to its float sum in double.
    float up = 0, down = 0;
    // The window reads src[e-1], so the first bar written needs count bars before it.
    for (int e = b - count + 1; e <= b; ++e) {
      const double change = static_cast<double>(src[e]) - src[e - 1];
      if (change > 0) up = ToFloat(up + change);
      if (change < 0) down = ToFloat(down - change);
    }
    const float d = ToFloat(down / static_cast<double>(n));
    float u = ToFloat(up / static_cast<double>(n));
    // The result is 100·u/(u+d): u 2 and d 1 give 66.67. A flat window (u 0, d 0) gives q 1, so
    // 100.
    if (u == 0) u = 0.000001f;
    const float q = ToFloat(static_cast<double>(d) / u + 1);
    out[b] = ToFloat(100 / static_cast<double>(q));
  }
}

void ComputeRci(const PriceSeries& loaded, float p, Series& out, float n, const Series& src) {
  const BarSpan bars = RciBars(loaded, p, n);
  const int count = RoundHalfEven(n);
  // n(n²-1) is the normalizer of the squared rank gaps.
  const double scale = static_cast<double>(n) * (static_cast<double>(n) * n - 1);
  for (int j = bars.first; j <= bars.last; ++j) {
    // The window, oldest first, tagged with its positions and ranked by the sort.
    Series values{}, tags{};
    for (int k = 1; k <= count; ++k) {
      values[k] = src[j - count + k];
      tags[k] = static_cast<float>(k);
    }
    RankSortDescending(count, values, tags);
    float squares = 0;
    for (int v = 1; v <= count; ++v) {
      const double d = static_cast<double>(tags[v]) - v;
      squares = ToFloat(squares + d * d);
    }
    // Sorted tags that come out in their original order give Σd² 0, so -100. Fully reversed tags
    // give n(n²-1)/3, so +100. With n 3 and tags 3,2,1: Σd² is 8, scale is 24, 1-2 is -1, and the
    // result is 100.
    out[j] = ToFloat(-1 * (1 - 6 * static_cast<double>(squares) / scale) * 100);
  }
}

void ComputeTovinLine(const Series& rsi, const Series& rci, int last, Series& out) {
  const BarSpan bars = TovinLineBars(last);
  for (int i = bars.first; i <= bars.last; ++i) {
    // RCI is moved from -100..100 to 0..100 and averaged with RSI: an RSI of 60 and an RCI of 20
    // give (60+60)/2, so 60.
    out[i] = ToFloat((static_cast<double>(rsi[i]) + (static_cast<double>(rci[i]) + 100) / 2) / 2);
  }
}

void ComputeBollingerBands(const PriceSeries& loaded, float p, float q, float k, Series& upper,
                           const Series& src, Series& mid) {
  // An empty middle span leaves mid and upper untouched.
  if (BollingerMiddleBars(p, q).empty()) return;
  ComputeMovingAverage(p, mid, src);
  const BarSpan bars = BollingerUpperBars(loaded, p, q);
  const int window = RoundHalfEven(q);
  for (int t = bars.first; t <= bars.last; ++t) {
    float deviation = 0;
    // The deviation uses the q-bar window around mid[t], the p-bar average, as its mean, even when
    // p and q differ.
    ComputeWindowStdDev(src, t - window + 1, t, deviation, mid[t]);
    upper[t] = ToFloat(mid[t] + static_cast<double>(deviation) * k);
  }
}

void ComputeWindowStdDev(const Series& src, int from, int to, float& out, float mean) {
  // Bounds outside the series leave out unchanged, so the caller's 0 stays and the upper band
  // equals the middle line.
  if (from > to || from < 0 || to >= kSeriesSlots) return;
  float sum = 0;
  for (int c = from; c <= to; ++c) {
    const double d = static_cast<double>(src[c]) - mean;
    sum = ToFloat(sum + d * d);
  }
  // The population variance: the divisor is the window length, not one less.
  const float variance = ToFloat(static_cast<double>(sum) / (to - from + 1));
  out = ToFloat(std::sqrt(static_cast<double>(variance)));
}

void ComputeStochastics(const PriceSeries& loaded, float p, float q, float r, Series& D,
                        Series& SD) {
  const StochasticWindows w = StochasticBars(loaded, p, q, r);
  // Close above the lowest low, and highest high above it, of the P-bar window of each %D bar;
  // the bars before the first %D bar add 0 to the sums.
  Series above{}, range{};
  for (int i = w.percent_d.first; i <= w.percent_d.last; ++i) {
    // The high and low start from the window's oldest bar.
    float high = loaded.AdjHigh[i - w.range_bars + 1], low = loaded.AdjLow[i - w.range_bars + 1];
    for (int x = i - w.range_bars + 2; x <= i; ++x) {
      if (loaded.AdjHigh[x] > high) high = loaded.AdjHigh[x];
      if (loaded.AdjLow[x] < low) low = loaded.AdjLow[x];
    }
    above[i] = ToFloat(static_cast<double>(loaded.AdjClose[i]) - low);
    range[i] = ToFloat(static_cast<double>(high) - low);
  }
  // %D where it is computed; 0 where it is not.
  Series percent_d{};
  for (int t = w.percent_d.first; t <= w.percent_d.last; ++t) {
    float above_sum = 0, range_sum = 0;
    for (int x = t - w.sum_bars + 1; x <= t; ++x) {
      above_sum = ToFloat(above_sum + static_cast<double>(above[x]));
      range_sum = ToFloat(range_sum + static_cast<double>(range[x]));
    }
    // A zero range sum leaves D[t] untouched and percent_d[t] at 0, and that 0 still enters the
    // slow sums.
    if (range_sum != 0) {
      percent_d[t] = ToFloat(static_cast<double>(above_sum) / range_sum * 100);
      D[t] = percent_d[t];
    }
  }
  for (int t = w.slow_d.first; t <= w.slow_d.last; ++t) {
    float sum = 0;
    for (int x = t - w.slow_bars + 1; x <= t; ++x) {
      sum = ToFloat(sum + static_cast<double>(percent_d[x]));
    }
    // The divisor is r, not the window length: %D values 20, 30 and 40 with r 3 give 30.
    SD[t] = ToFloat(sum / static_cast<double>(r));
  }
}

}  // namespace korvane::reference
