/*
 * Checks whether a float or double series can be summed exactly over `count`-bar windows. Each
 * value must be whole and at most the bound divided by `count`, so any `count` of them add up to a
 * whole number that the type holds. Under SSE2, four floats (or two doubles) are tested per step,
 * and the mask keeps all bits set only while every lane passes. The scalar loop then takes the
 * bars left over, or all of them without SSE2.
 */
#include "indicators/running_sums.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {

bool ExactFloatWindows(const Series& src, int to, int count) {
  // A `to` past kBarCount lies outside the series' bars. A `to` below 1 runs no loop and returns
  // true.
  if (count < 1 || to > kBarCount) return false;
  // Below 2^23, adding and taking away 2^23 rounds to a whole number: a value comes back unchanged
  // exactly when it is whole. Larger values are left to the running sum (the test fails for them).
  const float limit = 0x1p24f / static_cast<float>(count);
  int k = 1;
  bool exact = true;
#if defined(__SSE2__)
  const __m128 big = _mm_set1_ps(0x1p23f), top = _mm_set1_ps(limit);
  const __m128 magnitude_bits = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
  for (; k + 3 <= to; k += 4) {
    const __m128 m = _mm_and_ps(_mm_loadu_ps(&src[k]), magnitude_bits);
    // A NaN compares unequal here and fails the cmple as well, so it clears its lane.
    const __m128 whole = _mm_cmpeq_ps(_mm_sub_ps(_mm_add_ps(m, big), big), m);
    all = _mm_and_ps(all, _mm_and_ps(whole, _mm_cmple_ps(m, top)));
  }
  // Only when all four lanes stayed set is the mask 15. With fewer than four bars no group runs
  // and the mask stays all ones.
  exact = _mm_movemask_ps(all) == 15;
#endif
  for (; k <= to; ++k) {
    const float magnitude = std::fabs(src[k]);
    exact &= magnitude <= limit && (magnitude + 0x1p23f) - 0x1p23f == magnitude;
  }
  return exact;
}

bool ExactVolumeWindows(const VolumeSeries& volume, int to, int count) {
  if (count < 1 || to > kBarCount) return false;
  // Example: count 2 gives 2^52 per value.
  const double limit = 0x1p53 / count;
  int k = 1;
  bool exact = true;
#if defined(__SSE2__)
  const __m128d big = _mm_set1_pd(0x1p52), top = _mm_set1_pd(limit);
  const __m128d magnitude_bits = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
  __m128d all = _mm_castsi128_pd(_mm_set1_epi32(-1));
  for (; k + 1 <= to; k += 2) {
    const __m128d m = _mm_and_pd(_mm_loadu_pd(&volume[k]), magnitude_bits);
    const __m128d whole = _mm_cmpeq_pd(_mm_sub_pd(_mm_add_pd(m, big), big), m);
    all = _mm_and_pd(all, _mm_and_pd(whole, _mm_cmple_pd(m, top)));
  }
  // Two lanes, so all set is 3.
  exact = _mm_movemask_pd(all) == 3;
#endif
  for (; k <= to; ++k) {
    const double magnitude = std::fabs(volume[k]);
    exact &= magnitude <= limit && (magnitude + 0x1p52) - 0x1p52 == magnitude;
  }
  return exact;
}

}  // namespace korvane
