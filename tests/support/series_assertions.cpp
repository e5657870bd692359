/*
 * Builds series for tests and compares them slot by slot as gtest assertion results. Comparisons
 * go through the float bit patterns with std::bit_cast, so 0 and -0 differ and a NaN matches only
 * the identical NaN, except in SameValues, which lets any NaN match any NaN. A failure reports the
 * first mismatching slot and both values.
 */
#include "tests/support/series_assertions.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace korvane::testing {

Series Filled(float value) {
  Series s;
  s.fill(value);
  return s;
}

Series Bars(const std::vector<float>& values, float rest) {
  Series s = Filled(rest);
  // Slot 0 and the last slot are reset after the fill, so only the slots between them hold rest
  // until values overwrite them from slot 1.
  s[0] = s[kSeriesSlots - 1] = 0;
  for (size_t i = 0; i < values.size(); ++i) s[i + 1] = values[i];
  return s;
}

std::vector<float> Slots(const Series& s, int from, int to) {
  // Both ends are inclusive: from 2 to 4 gives three slots.
  return std::vector<float>(s.begin() + from, s.begin() + to + 1);
}

::testing::AssertionResult WrittenExactly(const Series& out, int from, int to, float untouched) {
  for (int slot = 0; slot < kSeriesSlots; ++slot) {
    const bool inside = slot >= from && slot <= to;
    // Bits are compared, so a written value equal to untouched counts as not written, while
    // writing -0 over an untouched 0 counts as written.
    const bool touched = std::bit_cast<uint32_t>(out[slot]) != std::bit_cast<uint32_t>(untouched);
    if (inside != touched) {
      return ::testing::AssertionFailure()
             << "slot " << slot << (inside ? " was not written" : " was written") << " (holds "
             << out[slot] << "), expected bars " << from << ".." << to;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameBits(const Series& actual, const Series& expected) {
  for (int slot = 0; slot < kSeriesSlots; ++slot) {
    if (std::bit_cast<uint32_t>(actual[slot]) != std::bit_cast<uint32_t>(expected[slot])) {
      return ::testing::AssertionFailure()
             << "slot " << slot << ": " << actual[slot] << " instead of " << expected[slot];
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameValues(const Series& actual, const Series& expected) {
  for (int slot = 0; slot < kSeriesSlots; ++slot) {
    const bool same =
        std::bit_cast<uint32_t>(actual[slot]) == std::bit_cast<uint32_t>(expected[slot]) ||
        (std::isnan(actual[slot]) && std::isnan(expected[slot]));
    if (!same) {
      return ::testing::AssertionFailure()
             << "slot " << slot << ": " << actual[slot] << " instead of " << expected[slot];
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace korvane::testing
