#include "indicators/oscillators.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane {

namespace {

int LastBarBound(const PriceSeries& loaded) { return std::min(loaded.last_bar(), kBarCount); }

}  // namespace

void ComputeRsi(const PriceSeries& loaded, float p, float n, Series& out, const Series& src) {
  const int offset = RoundHalfEven(p);
  const int count = RoundHalfEven(n);
  if (count < 1 || offset < count + 1 || offset > kBarCount) return;
  const int first_bar = std::clamp(loaded.first_bar(), 1, kSeriesSlots);
  const int start = offset + first_bar - 1;
  const int last = LastBarBound(loaded);
  if (start > last) return;
  const double divisor = n;

  // The move into bar e as an up term and a down term (one of them zero). Adding a zero term
  // leaves a float sum as it was, so every window can add all of its terms.
  std::array<double, kSeriesSlots> rise, fall;
  for (int e = start - count + 1; e <= last; ++e) {
    const float before = src[e - 1], now = src[e];
    rise[e] = before < now ? static_cast<double>(now) - before : 0.0;
    fall[e] = before > now ? static_cast<double>(before) - now : 0.0;
  }

  for (int b = start; b <= last; ++b) {
    float up = 0, down = 0;
    for (int e = b - count + 1; e <= b; ++e) {
      up = ToFloat(up + rise[e]);
      down = ToFloat(down + fall[e]);
    }
    const float down_mean = ToFloat(down / divisor);
    float up_mean = ToFloat(up / divisor);
    if (up_mean == 0) up_mean = 0.000001f;
    const float quotient = ToFloat(static_cast<double>(down_mean) / up_mean + 1);
    out[b] = ToFloat(100 / static_cast<double>(quotient));
  }
}

void ComputeRci(const PriceSeries& loaded, float p, Series& out, float n, const Series& src) {
  const int first = RoundHalfEven(p);
  const int count = RoundHalfEven(n);
  if (count < 2 || count > kBarCount || first < count) return;
  const int last = LastBarBound(loaded);
  const double scale = static_cast<double>(n) * (static_cast<double>(n) * n - 1);

  // Only slots 1..count of the window and its tags are ever read.
  Series window, tags;
  for (int j = first; j <= last; ++j) {
    for (int k = 1; k <= count; ++k) {
      tags[k] = static_cast<float>(k);
      window[k] = src[j - count + k];
    }
    RankSortDescending(count, window, tags);
    float squares = 0;
    for (int v = 1; v <= count; ++v) {
      const double d = static_cast<double>(tags[v]) - v;
      squares = ToFloat(squares + d * d);
    }
    out[j] = ToFloat(-1 * (1 - 6 * static_cast<double>(squares) / scale) * 100);
  }
}

void RankSortDescending(int n, Series& values, Series& tags) {
  if (n < 2 || n > kBarCount) return;
  // Pending left parts: disjoint ranges of at least two slots each, so at most n / 2 of them.
  std::array<int, kBarCount / 2 + 1> lower, upper;
  int sp = 0, lo = 1, hi = n;
  for (;;) {
    int i = lo, j = hi;
    const int sum = lo + hi;
    int middle = sum / 2;
    if ((sum & 1) != 0 && (middle & 1) != 0) ++middle;  // (lo + hi) / 2, halves to even
    const float pivot = values[middle];
    // Both scans stop at a value equal to the pivot, so neither leaves lo..hi.
    for (;;) {
      while (values[i] > pivot) ++i;
      while (pivot > values[j]) --j;
      if (i >= j) break;
      std::swap(values[i], values[j]);
      std::swap(tags[i], tags[j]);
      ++i;
      --j;
    }
    if (i == j) {
      ++i;
      --j;
    }
    if (lo >= j) {
      if (i < hi) {
        lo = i;
      } else {
        if (--sp < 0) return;
        lo = lower[sp];
        hi = upper[sp];
      }
    } else if (i < hi) {
      // The left part waits; the right part is sorted first.
      lower[sp] = lo;
      upper[sp] = j;
      ++sp;
      lo = i;
    } else {
      hi = j;
    }
  }
}

void ComputeTovinLine(const Series& rsi, const Series& rci, int last, Series& out) {
  const int end = std::min(last, kBarCount);
  for (int i = 1; i <= end; ++i) {
    out[i] = ToFloat((static_cast<double>(rsi[i]) + (static_cast<double>(rci[i]) + 100) / 2) / 2);
  }
}

}  // namespace korvane
