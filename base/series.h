#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace korvane {

// Every series has slots 0 to 301: bars 1 to 300, oldest first, and two guard slots that stay zero.
inline constexpr int kBarCount = 300;
inline constexpr int kSeriesSlots = 302;

using Series = std::array<float, kSeriesSlots>;
using VolumeSeries = std::array<double, kSeriesSlots>;

// The bars from..to of a series that a computation is asked for; a routine computes those of them
// it writes at all. The whole series is one range.
struct BarRange {
  int from = 1;
  int to = kBarCount;
};
inline constexpr BarRange kAllBars = {1, kBarCount};

// Bar numbers and periods held as floats become integers by rounding half to even.
inline int RoundHalfEven(double value) {
  const double rounded = std::nearbyint(value);  // default rounding mode: to nearest, ties to even
  if (!(rounded > -2147483648.0)) return INT32_MIN;  // also NaN
  if (rounded > 2147483647.0) return INT32_MAX;
  return static_cast<int>(rounded);
}

// Rounds to single precision the way every stored value is rounded.
inline float ToFloat(double value) { return static_cast<float>(value); }

}  // namespace korvane
