#include "indicators/moving_average.h"

#include <algorithm>
#include <cmath>

#include "indicators/running_sums.h"

namespace korvane {

namespace {

// LastBar as a loop bound; a value above 300 (never produced by the loader) stops at bar 300.
int LastBarBound(const PriceSeries& loaded) { return std::min(loaded.last_bar(), kBarCount); }

}  // namespace

void ComputeMovingAverage(float n, Series& out, const Series& src) {
  const int count = RoundHalfEven(n);
  if (count < 1 || count > kBarCount) return;
  const double divisor = n;

  // The sum is a float carried from bar to bar: its rounding history starts at bar 1, and each
  // bar's update is formed in double and rounded once.
  float sum = 0;
  for (int k = 1; k <= count; ++k) sum = ToFloat(static_cast<double>(sum) + src[k]);
  out[count] = ToFloat(sum / divisor);
  for (int j = count + 1; j <= kBarCount; ++j) {
    sum = ToFloat((static_cast<double>(sum) - src[j - count]) + src[j]);
    out[j] = ToFloat(sum / divisor);
  }
}

void ComputeMaDeviation(const PriceSeries& loaded, float n, const Series& src, const Series& avg,
                        Series& out) {
  const int count = RoundHalfEven(n);
  if (count < 1 || count > kBarCount) return;
  int first = 1;  // first bar with a non-zero raw close
  while (first <= kBarCount && loaded.Close[first] == 0) ++first;
  if (first > kBarCount) return;

  const int last = LastBarBound(loaded);
  for (int i = first + count - 1; i <= last; ++i) {
    if (avg[i] == 0) continue;
    const double deviation = (static_cast<double>(src[i]) - avg[i]) / avg[i] * 100;
    const float stored = ToFloat(deviation);
    // A result beyond the float range (or from non-finite input) fails like a zero division.
    if (!std::isfinite(stored)) continue;
    out[i] = stored;
  }
}

void ComputeVolumeRatio(const PriceSeries& loaded, float n, Series& out) {
  const int count = RoundHalfEven(n);
  const int last = LastBarBound(loaded);
  if (count < 1 || count >= last) return;
  const double divisor = n;

  // `mean` is the float mean of the `count` volumes before bar j; the volume sum stays double.
  double sum = 0;
  for (int k = 1; k <= count; ++k) sum += loaded.Volume[k];
  float mean = ToFloat(sum / divisor);
  for (int j = count + 1; j <= last; ++j) {
    out[j] = ToFloat(loaded.Volume[j] / mean);
    sum = (sum - loaded.Volume[j - count]) + loaded.Volume[j];
    mean = ToFloat(sum / divisor);
  }
}

namespace {

// The averages of bars max(N, from) to `to` from plain window sums, when ExactFloatWindows holds:
// the values the running sum gives.
void AveragesOfExactWindows(int count, double divisor, Series& out, const Series& src, int from,
                            int to) {
  const int first = std::max(count, from);
  if (first > to) return;
  double sum = 0;  // whole numbers up to 2^24: every addition is exact
  for (int k = first - count + 1; k <= first; ++k) sum += src[k];
  out[first] = ToFloat(sum / divisor);
  for (int j = first + 1; j <= to; ++j) {
    sum = (sum - src[j - count]) + src[j];
    out[j] = ToFloat(sum / divisor);
  }
}

}  // namespace

void ComputeMovingAverageBars(float n, Series& out, const Series& src, int from, int to) {
  MovingAverageSum average(n);
  if (!average.usable()) return;
  to = std::min(to, kBarCount);
  if (ExactFloatWindows(src, to, average.count())) {
    AveragesOfExactWindows(average.count(), n, out, src, from, to);
    return;
  }
  for (int j = 1; j <= to; ++j) {
    average.Add(src, j);
    if (j >= average.count() && j >= from) out[j] = average.Average();
  }
}

void ComputeMovingAverageBars(float n1, Series& out1, float n2, Series& out2, const Series& src,
                              int from, int to) {
  MovingAverageSum first(n1), second(n2);
  to = std::min(to, kBarCount);
  if (!first.usable() || !second.usable()) {
    ComputeMovingAverageBars(n1, out1, src, from, to);
    ComputeMovingAverageBars(n2, out2, src, from, to);
    return;
  }
  if (ExactFloatWindows(src, to, std::max(first.count(), second.count()))) {
    AveragesOfExactWindows(first.count(), n1, out1, src, from, to);
    AveragesOfExactWindows(second.count(), n2, out2, src, from, to);
    return;
  }
  for (int j = 1; j <= to; ++j) {
    first.Add(src, j);
    second.Add(src, j);
    if (j >= from) {
      if (j >= first.count()) out1[j] = first.Average();
      if (j >= second.count()) out2[j] = second.Average();
    }
  }
}

void ComputeMaDeviationAt(const PriceSeries& loaded, float n, const Series& src, const Series& avg,
                          int bar, float& out) {
  const int count = RoundHalfEven(n);
  if (count < 1 || count > kBarCount || bar > LastBarBound(loaded)) return;
  int first = 1;
  while (first <= kBarCount && loaded.Close[first] == 0) ++first;
  if (first > kBarCount || bar < first + count - 1 || avg[bar] == 0) return;
  const double deviation = (static_cast<double>(src[bar]) - avg[bar]) / avg[bar] * 100;
  const float stored = ToFloat(deviation);
  if (std::isfinite(stored)) out = stored;
}

void ComputeVolumeRatioAt(const PriceSeries& loaded, float n, int bar, float& out) {
  VolumeRatioSum sum(loaded, n);
  if (!sum.Writes(bar)) return;
  const int count = RoundHalfEven(n);
  if (ExactVolumeWindows(loaded.Volume, bar - 1, count)) {
    // Whole volumes up to 2^53: the running sum before `bar` is the plain sum of its window.
    double window = 0;
    for (int j = bar - count; j < bar; ++j) window += loaded.Volume[j];
    out = ToFloat(loaded.Volume[bar] / ToFloat(window / static_cast<double>(n)));
    return;
  }
  for (int j = 1; j < bar; ++j) sum.Add(loaded.Volume, j);
  out = sum.Ratio(loaded.Volume, bar);
}

}  // namespace korvane
