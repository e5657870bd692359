#pragma once

// Vector lanes for the indicator routines that form the window sums of several bars side by side,
// one bar per lane. Lane arithmetic is IEEE arithmetic lane by lane, so every lane gets exactly
// the value the scalar steps give.

#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/series.h"

namespace korvane::lanes {

using FloatQuad = float __attribute__((vector_size(4 * sizeof(float))));
using FloatPair = float __attribute__((vector_size(2 * sizeof(float))));
using DoublePair = double __attribute__((vector_size(2 * sizeof(double))));

template <typename Vector, typename Element>
inline Vector Load(const Element* from) {
  Vector v;
  __builtin_memcpy(&v, from, sizeof v);
  return v;
}

template <typename Vector, typename Element>
inline void Store(Element* to, Vector v) {
  __builtin_memcpy(to, &v, sizeof v);
}

// Rounds both lanes to float, as storing into a float sum does.
inline DoublePair RoundToFloat(DoublePair x) {
#if defined(__SSE2__)
  // The same two conversions, without clearing the unused upper half in between.
  return reinterpret_cast<DoublePair>(_mm_cvtps_pd(_mm_cvtpd_ps(reinterpret_cast<__m128d>(x))));
#else
  return __builtin_convertvector(__builtin_convertvector(x, FloatPair), DoublePair);
#endif
}

inline DoublePair LowHalf(FloatQuad x) {
  return __builtin_convertvector(__builtin_shufflevector(x, x, 0, 1), DoublePair);
}

inline DoublePair HighHalf(FloatQuad x) {
  return __builtin_convertvector(__builtin_shufflevector(x, x, 2, 3), DoublePair);
}

inline FloatQuad Join(DoublePair low, DoublePair high) {
  return __builtin_shufflevector(__builtin_convertvector(low, FloatPair),
                                 __builtin_convertvector(high, FloatPair), 0, 1, 2, 3);
}

// Square root of each lane, correctly rounded like std::sqrt of a float.
inline FloatQuad Sqrt(FloatQuad x) {
#if defined(__SSE2__)
  return reinterpret_cast<FloatQuad>(_mm_sqrt_ps(reinterpret_cast<__m128>(x)));
#else
  for (int i = 0; i < 4; ++i) x[i] = std::sqrt(x[i]);
  return x;
#endif
}

// A per-bar array with `Extra` slots past 301, so that the last group of lanes may run past the
// last bar; what those slots hold is never stored into a series.
template <typename Element, int Extra>
using PaddedSeries = std::array<Element, kSeriesSlots + Extra>;

}  // namespace korvane::lanes
