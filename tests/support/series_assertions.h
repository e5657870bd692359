#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "base/series.h"

namespace korvane::testing {

// What an output series holds before a call, so that the bars the call writes stand out.
inline constexpr float kUntouched = -777.25f;

// A series with every slot set to `value`.
Series Filled(float value);

// Bars 1, 2, ... from `values`; slots 0 and 301 stay 0, every other slot holds `rest`.
Series Bars(const std::vector<float>& values, float rest = 0);

// Slots from..to of a series.
std::vector<float> Slots(const Series& s, int from, int to);

// Succeeds when exactly bars from..to of `out` differ from `untouched` (compared bit for bit).
::testing::AssertionResult WrittenExactly(const Series& out, int from, int to,
                                          float untouched = kUntouched);

// Succeeds when every slot of the two series has the same bits.
::testing::AssertionResult SameBits(const Series& actual, const Series& expected);

// Succeeds when every slot of the two series has the same bits or holds a NaN in both. Which NaN an
// operation on two NaNs returns depends on the order in which the compiled code hands it its
// operands (a sum may be formed either way round), not on the source: two correct routines may
// leave NaNs of different signs.
::testing::AssertionResult SameValues(const Series& actual, const Series& expected);

}  // namespace korvane::testing
