#include "indicators/oscillators.h"

#include <algorithm>
#include <array>
#include <utility>

#include "indicators/lanes.h"

namespace korvane {

namespace {

int LastBarBound(const PriceSeries& loaded) { return std::min(loaded.last_bar(), kBarCount); }

using lanes::DoublePair;
using lanes::FloatPair;
using lanes::FloatQuad;
using lanes::Load;
using lanes::Store;

constexpr int kGroup = 8;  // bars per group: two quads or four pairs

template <typename Element>
using PaddedSeries = lanes::PaddedSeries<Element, kGroup>;

// For each bar b from `start` to `last`: the float sum of terms b - count + 1 .. b, oldest first,
// each term added in double and the sum rounded to float. When every term is itself a float,
// float addition gives the same sums.
void WindowSums(const PaddedSeries<double>& terms, bool terms_are_floats, int count, int start,
                int last, PaddedSeries<float>& sums) {
  if (terms_are_floats) {
    PaddedSeries<float> narrow;
    for (int e = start - count + 1; e < last + kGroup; ++e)
      narrow[e] = static_cast<float>(terms[e]);
    for (int b = start; b <= last; b += kGroup) {
      FloatQuad sum0 = {}, sum1 = {};
      for (int e = b - count + 1; e <= b; ++e) {
        sum0 += Load<FloatQuad>(&narrow[e]);
        sum1 += Load<FloatQuad>(&narrow[e + 4]);
      }
      Store(&sums[b], sum0);
      Store(&sums[b + 4], sum1);
    }
    return;
  }
  for (int b = start; b <= last; b += kGroup) {
    DoublePair sum0 = {}, sum1 = {}, sum2 = {}, sum3 = {};
    for (int e = b - count + 1; e <= b; ++e) {
      sum0 = lanes::RoundToFloat(sum0 + Load<DoublePair>(&terms[e]));
      sum1 = lanes::RoundToFloat(sum1 + Load<DoublePair>(&terms[e + 2]));
      sum2 = lanes::RoundToFloat(sum2 + Load<DoublePair>(&terms[e + 4]));
      sum3 = lanes::RoundToFloat(sum3 + Load<DoublePair>(&terms[e + 6]));
    }
    Store(&sums[b], __builtin_convertvector(sum0, FloatPair));
    Store(&sums[b + 2], __builtin_convertvector(sum1, FloatPair));
    Store(&sums[b + 4], __builtin_convertvector(sum2, FloatPair));
    Store(&sums[b + 6], __builtin_convertvector(sum3, FloatPair));
  }
}

}  // namespace

void ComputeRsi(const PriceSeries& loaded, float p, float n, Series& out, const Series& src) {
  const int offset = RoundHalfEven(p);
  const int count = RoundHalfEven(n);
  if (count < 1 || offset < count + 1 || offset > kBarCount) return;
  const int first_bar = std::clamp(loaded.first_bar(), 1, kSeriesSlots);
  const int start = offset + first_bar - 1;
  const int last = LastBarBound(loaded);
  if (start > last) return;

  // The move into bar e as an up term and a down term, one of them zero: adding a zero term leaves
  // a float sum as it was, so each window adds all of its terms. Terms past `last` are zero.
  PaddedSeries<double> rise, fall;
  bool terms_are_floats = true;
  for (int e = start - count + 1; e <= last; ++e) {
    // The double difference is exact in sign: positive exactly when src(e - 1) < src(e).
    const double change = static_cast<double>(src[e]) - src[e - 1];
    const double drop = -change;
    rise[e] = change > 0 ? change : 0.0;
    fall[e] = drop > 0 ? drop : 0.0;
    terms_are_floats &= static_cast<float>(change) == change || change != change;
  }
  for (int e = last + 1; e < last + kGroup; ++e) rise[e] = fall[e] = 0;

  PaddedSeries<float> up, down;
  WindowSums(rise, terms_are_floats, count, start, last, up);
  WindowSums(fall, terms_are_floats, count, start, last, down);
  // Four bars at a time: D = down / n and U = up / n (float quotients of floats, so float division
  // gives the same values), Q = D / U + 1 formed in double and rounded, then 100 / Q.
  const FloatQuad period = {n, n, n, n};
  const FloatQuad no_rise = {0.000001f, 0.000001f, 0.000001f, 0.000001f};
  PaddedSeries<float> rsi;
  for (int b = start; b <= last; b += 4) {
    const FloatQuad down_mean = Load<FloatQuad>(&down[b]) / period;
    FloatQuad up_mean = Load<FloatQuad>(&up[b]) / period;
    up_mean = up_mean == 0 ? no_rise : up_mean;
    const DoublePair low = lanes::LowHalf(down_mean) / lanes::LowHalf(up_mean) + 1;
    const DoublePair high = lanes::HighHalf(down_mean) / lanes::HighHalf(up_mean) + 1;
    const FloatQuad quotient = lanes::Join(low, high);
    Store(&rsi[b], 100 / quotient);
  }
  std::copy(&rsi[start], &rsi[last] + 1, &out[start]);
}

void ComputeRci(const PriceSeries& loaded, float p, Series& out, float n, const Series& src) {
  const int first = RoundHalfEven(p);
  const int count = RoundHalfEven(n);
  if (count < 2 || count > kBarCount || first < count) return;
  const int last = LastBarBound(loaded);
  if (first > last) return;
  const double scale = static_cast<double>(n) * (static_cast<double>(n) * n - 1);

  // When the window's values are all strictly ordered, the sort's order is the only descending
  // order, and the v-th highest value is the one with v - 1 values above it. So each bar keeps
  // rank(x) = 1 + (number of window values above bar x's value), updated as the window slides.
  // Equal values (or NaN) make the ranks collide, their sum falls short of 1 + 2 + ... + count,
  // and that window is ranked by the sort itself. The sum of squares is a whole number below 2^24
  // for every count up to 300, so a float accumulates it exactly in any order.
  std::array<int, kSeriesSlots> rank;
  const int full_rank_sum = count * (count + 1) / 2;
  for (int x = first - count + 1; x <= first; ++x) {
    int above = 0;
    for (int y = first - count + 1; y <= first; ++y) above += src[y] > src[x];
    rank[x] = 1 + above;
  }

  Series window, tags;  // only slots 1..count are ever read
  for (int j = first; j <= last; ++j) {
    const int before_window = j - count;  // window position k is bar before_window + k
    int rank_sum = 0, squares = 0;
    if (j > first) {
      const float leaving = src[before_window], entering = src[j];
      int above_entering = 0;
      for (int x = before_window + 1; x < j; ++x) {
        const float v = src[x];
        const int r = rank[x] + static_cast<int>(entering > v) - static_cast<int>(leaving > v);
        rank[x] = r;
        above_entering += v > entering;
        const int d = x - before_window - r;
        rank_sum += r;
        squares += d * d;
      }
      rank[j] = 1 + above_entering;
      const int d = count - rank[j];
      rank_sum += rank[j];
      squares += d * d;
    } else {
      for (int x = before_window + 1; x <= j; ++x) {
        const int d = x - before_window - rank[x];
        rank_sum += rank[x];
        squares += d * d;
      }
    }
    float sum_of_squares = static_cast<float>(squares);
    if (rank_sum != full_rank_sum) {
      for (int k = 1; k <= count; ++k) {
        tags[k] = static_cast<float>(k);
        window[k] = src[before_window + k];
      }
      RankSortDescending(count, window, tags);
      sum_of_squares = 0;
      for (int v = 1; v <= count; ++v) {
        const double d = static_cast<double>(tags[v]) - v;
        sum_of_squares = ToFloat(sum_of_squares + d * d);
      }
    }
    out[j] = ToFloat(-1 * (1 - 6 * static_cast<double>(sum_of_squares) / scale) * 100);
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
