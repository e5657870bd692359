#include "indicators/moving_average.h"

#include <algorithm>
#include <cmath>

#include "indicators/running_sums.h"
#include "indicators/written_bars.h"

namespace korvane {

namespace {

// The bars of `span` that lie in `bars`.
BarSpan Within(BarSpan span, BarRange bars) {
  return {std::max(span.first, bars.from), std::min(span.last, bars.to)};
}

// The averages of bars `written` from plain window sums, when ExactFloatWindows holds: then they
// are the values the running sum gives.
void AveragesOfExactWindows(int count, double divisor, Series& out, const Series& src,
                            BarSpan written) {
  if (written.empty()) return;
  double sum = 0;  // whole numbers up to 2^24: every addition is exact
  for (int k = written.first - count + 1; k <= written.first; ++k) sum += src[k];
  out[written.first] = ToFloat(sum / divisor);
  for (int j = written.first + 1; j <= written.last; ++j) {
    sum = (sum - src[j - count]) + src[j];
    out[j] = ToFloat(sum / divisor);
  }
}

}  // namespace

void ComputeMovingAverage(float n, Series& out, const Series& src, BarRange bars) {
  const BarSpan written = Within(MovingAverageBars(n), bars);
  if (written.empty()) return;
  MovingAverageSum average(n);
  if (ExactFloatWindows(src, written.last, average.count())) {
    AveragesOfExactWindows(average.count(), n, out, src, written);
    return;
  }
  for (int j = 1; j <= written.last; ++j) {
    average.Add(src, j);
    if (j >= written.first) out[j] = average.Average();
  }
}

void ComputeMovingAverages(float n1, Series& out1, float n2, Series& out2, const Series& src,
                           BarRange bars) {
  const BarSpan first_written = Within(MovingAverageBars(n1), bars);
  const BarSpan second_written = Within(MovingAverageBars(n2), bars);
  if (first_written.empty() || second_written.empty()) {
    ComputeMovingAverage(n1, out1, src, bars);
    ComputeMovingAverage(n2, out2, src, bars);
    return;
  }
  MovingAverageSum first(n1), second(n2);
  const int to = std::max(first_written.last, second_written.last);
  if (ExactFloatWindows(src, to, std::max(first.count(), second.count()))) {
    AveragesOfExactWindows(first.count(), n1, out1, src, first_written);
    AveragesOfExactWindows(second.count(), n2, out2, src, second_written);
    return;
  }
  for (int j = 1; j <= to; ++j) {
    first.Add(src, j);
    second.Add(src, j);
    if (first_written.contains(j)) out1[j] = first.Average();
    if (second_written.contains(j)) out2[j] = second.Average();
  }
}

void ComputeMaDeviation(const PriceSeries& loaded, float n, const Series& src, const Series& avg,
                        Series& out, BarRange bars) {
  const BarSpan written = Within(MaDeviationBars(loaded, n), bars);
  for (int i = written.first; i <= written.last; ++i) {
    if (avg[i] == 0) continue;
    const float stored = ToFloat((static_cast<double>(src[i]) - avg[i]) / avg[i] * 100);
    // A result beyond the float range (or from non-finite input) fails like a zero division.
    if (!std::isfinite(stored)) continue;
    out[i] = stored;
  }
}

void ComputeVolumeRatio(const PriceSeries& loaded, float n, Series& out, BarRange bars) {
  const BarSpan written = Within(VolumeRatioBars(loaded, n), bars);
  if (written.empty()) return;
  const int count = RoundHalfEven(n);
  const VolumeSeries& volume = loaded.Volume;
  const double divisor = n;
  if (ExactVolumeWindows(volume, written.last - 1, count)) {
    // Whole volumes up to 2^53: the running sum before each bar is the plain sum of its window.
    double window = 0;
    for (int j = written.first - count; j < written.first; ++j) window += volume[j];
    for (int j = written.first; j <= written.last; ++j) {
      if (j > written.first) window = (window - volume[j - 1 - count]) + volume[j - 1];
      out[j] = ToFloat(volume[j] / ToFloat(window / divisor));
    }
    return;
  }
  // `mean` is the float mean of the `count` volumes before bar j; the volume sum stays double.
  double sum = 0;
  for (int j = 1; j <= written.last; ++j) {
    if (j >= written.first) out[j] = ToFloat(volume[j] / ToFloat(sum / divisor));
    sum = j <= count ? sum + volume[j] : (sum - volume[j - count]) + volume[j];
  }
}

}  // namespace korvane
