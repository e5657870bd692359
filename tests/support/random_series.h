#pragma once

#include <cstdint>
#include <random>

#include "base/series.h"
#include "data/price_series.h"

namespace korvane::testing {

// Loaded series for comparing the engine with the plain reference. Each draw mixes the
// cases that decide which bars a routine writes and how windows rank: prices on a coarse tick so
// that equal closes are common, flat stretches, zero prices inside the series (a suspension), a
// late first bar, a LastBar below 300 with stray prices after it (a close without an open), a
// LastBar that does not match the bars at all (kept from an earlier load), whole and fractional
// volumes and now and then a NaN or an infinity. Adjusted prices are the raw ones, scaled before a
// split bar.
class RandomSeries {
 public:
  explicit RandomSeries(uint64_t seed) : rng_(seed) {}

  PriceSeries Next();

  // A whole number from..to, or a value in 0..1.
  int Int(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng_); }
  double Unit() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
  bool Chance(double p) { return Unit() < p; }

  // A period as the callers may pass it: mostly whole numbers from 1 to 300 with the short ones
  // and the ends weighted, sometimes a half (rounded half to even) or a value outside 1..300.
  float Period();

 private:
  std::mt19937_64 rng_;
};

}  // namespace korvane::testing
