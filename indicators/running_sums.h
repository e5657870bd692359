#pragma once

#include <algorithm>

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// The running sums of ComputeMovingAverage and ComputeVolumeRatio, one bar at a time, for callers
// that step several of them through the bars in one loop (independent sums overlap their steps).
// Each step is the routine's own: the same values in the same order.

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
      : volume_(loaded.Volume),
        count_(RoundHalfEven(n)),
        last_(std::min(loaded.last_bar(), kBarCount)),
        divisor_(n) {}

  bool Writes(int bar) const {
    return count_ >= 1 && count_ < last_ && bar >= count_ + 1 && bar <= last_;
  }
  void Add(int j) {
    sum_ = j <= count_ ? sum_ + volume_[j] : (sum_ - volume_[j - count_]) + volume_[j];
  }
  float Ratio(int bar) const { return ToFloat(volume_[bar] / ToFloat(sum_ / divisor_)); }

 private:
  const VolumeSeries& volume_;
  int count_;
  int last_;
  double divisor_;
  double sum_ = 0;
};

}  // namespace korvane
