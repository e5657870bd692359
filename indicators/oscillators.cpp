#include "indicators/oscillators.h"

#include <algorithm>
#include <array>
#include <utility>

#include "indicators/lanes.h"
#include "indicators/written_bars.h"

namespace korvane {

namespace {

// The bars of `span` that lie in `bars`.
BarSpan Within(BarSpan span, BarRange bars) {
  return {std::max(span.first, bars.from), std::min(span.last, bars.to)};
}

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

void ComputeRsi(const PriceSeries& loaded, float p, float n, Series& out, const Series& src,
                BarRange bars) {
  const BarSpan written = Within(RsiBars(loaded, p, n), bars);
  if (written.empty()) return;
  const int count = RoundHalfEven(n);
  const int start = written.first;
  const int last = written.last;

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

void ComputeRci(const PriceSeries& loaded, float p, Series& out, float n, const Series& src,
                BarRange bars) {
  const BarSpan written = Within(RciBars(loaded, p, n), bars);
  if (written.empty()) return;
  const int count = RoundHalfEven(n);
  const int first = written.first;
  const int last = written.last;

  // The windows from bar `first` on: the rank sums below start from the window of `first` and
  // follow it bar by bar. Let r(k) = 1 + (number of window values above the value at window
  // position k). When the
  // window's values are all strictly ordered, the sort's order is the only descending order and
  // the tag of rank v is the position k with r(k) = v, so S = sum (k - r(k))^2; r is then a
  // permutation of 1..count, and S = 2 * (sum k^2 - P) with P = sum k * r(k). Equal values (or
  // NaN) make ranks collide, T = sum r(k) falls short of 1 + 2 + ... + count, and that window is
  // ranked by the sort itself. P and T follow the window from bar to bar: the values that stay
  // move one position down and gain a rank for each of the entering value above them and lose
  // one for the leaving value above them. All of these are whole numbers below 2^24 for every
  // count up to 300, so float lanes hold them exactly, and S, accumulated in any order, is the
  // float sum the steps form.
  const int window_start = first - count + 1;
  PaddedSeries<float> value;
  std::copy(&src[window_start], &src[last] + 1, &value[window_start]);
  std::fill(&value[last] + 1, value.end(), 0.0f);
  int rank_products = 0, rank_sum = 0;  // P and T
  for (int x = window_start; x <= first; ++x) {
    int above = 0;
    for (int y = window_start; y <= first; ++y) above += value[y] > value[x];
    rank_products += (x - window_start + 1) * (1 + above);
    rank_sum += 1 + above;
  }

  using IntQuad = int __attribute__((vector_size(4 * sizeof(int))));
  const auto select = [](IntQuad mask, FloatQuad x) {
    return reinterpret_cast<FloatQuad>(reinterpret_cast<IntQuad>(x) & mask);
  };
  const FloatQuad one = {1, 1, 1, 1};
  const FloatQuad lane = {0, 1, 2, 3};
  const int full_rank_sum = count * (count + 1) / 2;
  const int sum_of_positions_squared = count * (count + 1) * (2 * count + 1) / 6;

  PaddedSeries<float> squares;  // S of each bar
  Series window, tags;          // only slots 1..count are ever read
  for (int j = first; j <= last; ++j) {
    if (j > first) {
      // The values that stay, four at a time: lane position w is the new window position, and
      // lanes past the last staying bar are left out.
      const int leaving_bar = j - count;
      const float leaving = value[leaving_bar], entering = value[j];
      const FloatQuad leaving4 = {leaving, leaving, leaving, leaving};
      const FloatQuad entering4 = {entering, entering, entering, entering};
      FloatQuad weighted_change = {}, change = {}, above_entering = {}, above_leaving = {};
      const auto add_block = [&](int x, IntQuad stays) {
        const FloatQuad v = Load<FloatQuad>(&value[x]);
        const FloatQuad w = static_cast<float>(x - leaving_bar) + lane;
        const FloatQuad delta =
            select((entering4 > v) & stays, one) - select((leaving4 > v) & stays, one);
        weighted_change += w * delta;
        change += delta;
        above_entering += select((v > entering4) & stays, one);
        above_leaving += select((v > leaving4) & stays, one);
      };
      int x = leaving_bar + 1;
      for (; x + 3 < j; x += 4) add_block(x, IntQuad{-1, -1, -1, -1});
      if (x < j) add_block(x, lane < static_cast<float>(j - x));
      // The four lane sums at once.
      const FloatQuad low = __builtin_shufflevector(weighted_change, change, 0, 4, 1, 5) +
                            __builtin_shufflevector(weighted_change, change, 2, 6, 3, 7);
      const FloatQuad high = __builtin_shufflevector(above_entering, above_leaving, 0, 4, 1, 5) +
                             __builtin_shufflevector(above_entering, above_leaving, 2, 6, 3, 7);
      const FloatQuad sums = __builtin_shufflevector(low, high, 0, 1, 4, 5) +
                             __builtin_shufflevector(low, high, 2, 3, 6, 7);
      const int entering_rank = 1 + static_cast<int>(sums[2]);
      const int leaving_rank = 1 + static_cast<int>(sums[3]);
      rank_products = rank_products - rank_sum + static_cast<int>(sums[0]) + count * entering_rank;
      rank_sum = rank_sum - leaving_rank + static_cast<int>(sums[1]) + entering_rank;
    }
    if (rank_sum == full_rank_sum) {
      squares[j] = static_cast<float>(2 * (sum_of_positions_squared - rank_products));
    } else {
      const int before_window = j - count;
      for (int k = 1; k <= count; ++k) {
        tags[k] = static_cast<float>(k);
        window[k] = src[before_window + k];
      }
      RankSortDescending(count, window, tags);
      float sum_of_squares = 0;
      for (int v = 1; v <= count; ++v) {
        const double d = static_cast<double>(tags[v]) - v;
        sum_of_squares = ToFloat(sum_of_squares + d * d);
      }
      squares[j] = sum_of_squares;
    }
  }

  // out = -1 * (1 - 6 * S / (n * (n * n - 1))) * 100, two bars at a time.
  const double scale = static_cast<double>(n) * (static_cast<double>(n) * n - 1);
  PaddedSeries<float> rci;
  for (int j = first; j <= last; j += 2) {
    const DoublePair s = __builtin_convertvector(Load<FloatPair>(&squares[j]), DoublePair);
    Store(&rci[j], __builtin_convertvector(-1 * (1 - 6 * s / scale) * 100, FloatPair));
  }
  std::copy(&rci[first], &rci[last] + 1, &out[first]);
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

void ComputeTovinLine(const Series& rsi, const Series& rci, int last, Series& out, BarRange bars) {
  const BarSpan written = Within(TovinLineBars(last), bars);
  for (int i = written.first; i <= written.last; ++i) out[i] = TovinLineValue(rsi[i], rci[i]);
}

}  // namespace korvane
