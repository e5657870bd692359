#pragma once

#include "base/series.h"
#include "data/price_series.h"

namespace korvane {

// The running sum of ComputeMovingAverage, one bar at a time, for the routines that step several
// sums through the bars in one loop (independent sums overlap their steps), and the tests that let
// plain window sums stand in for running sums where every step is exact.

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

}  // namespace korvane
