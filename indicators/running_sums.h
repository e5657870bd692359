#pragma once

#include <algorithm>

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// The running sums of ComputeMovingAverage and ComputeVolumeRatio, one bar at a time, for callers
// that step several of them through the bars in one loop (independent sums overlap their steps).
// Each step is the routine's own: the same values in the same order.

// True when every value of bars 1 to `to` is a whole number and `count` of them add up to at most
// 2^24 in magnitude. Then every step of a float running sum over `count`-bar windows is exact
// (whole numbers up to 2^24 are floats, and doubles), so the sum after bar j >= count is the plain
// sum of bars j - count + 1 to j, however it is added up. A NaN or an infinity is not whole.
bool ExactFloatWindows(const Series& src, int to, int count);

// The same for a double running sum of volumes, up to 2^53.
bool ExactVolumeWindows(const VolumeSeries& volume, int to, int count);

// The float sum of an n-bar moving average. Add bars 1, 2, ... in turn; after bar j >= N,
// Average() is what ComputeMovingAverage writes at bar j.
class MovingAverageSum {
 public:
  explicit MovingAverageSum(float n) : count_(RoundHalfEven(n)), divisor_(n) {}

  // N within 1..300: otherwise the routine writes nothing.
  bool usable() const { return count_ >= 1 && count_ <= kBarCount; }
  int count() const { return count_; }

  void Add(const Series& src, int j) {
    if (j <= count_) {
      sum_ = ToFloat(static_cast<double>(sum_) + src[j]);
    } else {
      sum_ = ToFloat((static_cast<double>(sum_) - src[j - count_]) + src[j]);
    }
  }
  float Average() const { return ToFloat(sum_ / divisor_); }

 private:
  int count_;
  double divisor_;
  float sum_ = 0;
};

// The double sum of the n volumes before a bar. Add bars 1, 2, ... in turn; after bars 1 to
// bar - 1, Ratio(bar) is what ComputeVolumeRatio writes at `bar` when Writes(bar).
class VolumeRatioSum {
 public:
  VolumeRatioSum(const PriceSeries& loaded, float n)
      : count_(RoundHalfEven(n)), last_(std::min(loaded.last_bar(), kBarCount)), divisor_(n) {}

  bool Writes(int bar) const {
    return count_ >= 1 && count_ < last_ && bar >= count_ + 1 && bar <= last_;
  }
  void Add(const VolumeSeries& volume, int j) {
    sum_ = j <= count_ ? sum_ + volume[j] : (sum_ - volume[j - count_]) + volume[j];
  }
  float Ratio(const VolumeSeries& volume, int bar) const {
    return ToFloat(volume[bar] / ToFloat(sum_ / divisor_));
  }

 private:
  int count_;
  int last_;
  double divisor_;
  double sum_ = 0;
};

}  // namespace korvane
