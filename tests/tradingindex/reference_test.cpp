// Checks the trading index against the reference's plain versions of its components and of the
// scoring, on random series with ties, zeros, signed zeros, NaNs and infinities: the same bits,
// any NaN matching any NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "reference/trading_index.h"
#include "tests/support/series_assertions.h"
#include "tradingindex/components.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

using testing::SameValues;

// Prices on a coarse grid so that windows hold many ties, with now and then a special value.
PriceSeries RandomSeries(std::mt19937& rng) {
  std::uniform_int_distribution<int> level(95, 105), pick(0, 99), special(0, 5), bar(0, 300);
  const float kSpecial[] = {
      0.0f,  -0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
      1e30f, 0.1f};
  auto price = [&] {
    return pick(rng) < 3 ? kSpecial[special(rng)] : static_cast<float>(level(rng)) / 4.0f;
  };
  PriceSeries s;
  s.LastBar = static_cast<float>(bar(rng));
  for (int i = 1; i <= 300; ++i) {
    s.AdjOpen[i] = price();
    s.AdjHigh[i] = price();
    s.AdjLow[i] = price();
    s.AdjClose[i] = price();
    s.Volume[i] = pick(rng) < 2 ? 0.0 : 100.0 * (1 + pick(rng)) + 0.1 * pick(rng);
  }
  return s;
}

TEST(ReferenceTest, RandomSeriesMatchTheReference) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 300; ++round) {
    const PriceSeries s = RandomSeries(rng);
    const int last_bar = s.last_bar();
    SCOPED_TRACE(::testing::Message() << "round " << round << ", LastBar " << last_bar);
    TradingIndexComponents actual, expected;
    ComputeTradingIndexComponents(s, actual);
    reference::ComputeTradingIndexComponents(s, expected);
    EXPECT_TRUE(SameValues(actual.Rsi14, expected.Rsi14)) << "Rsi14";
    EXPECT_TRUE(SameValues(actual.PsychLine12, expected.PsychLine12)) << "PsychLine12";
    EXPECT_TRUE(SameValues(actual.VwmaExcursion13, expected.VwmaExcursion13)) << "VwmaExcursion13";
    EXPECT_TRUE(SameValues(actual.TurnoverGap4x13, expected.TurnoverGap4x13)) << "TurnoverGap4x13";
    EXPECT_TRUE(SameValues(actual.VwmaGap4x13, expected.VwmaGap4x13)) << "VwmaGap4x13";
    EXPECT_TRUE(SameValues(actual.PercentR30, expected.PercentR30)) << "PercentR30";
    EXPECT_TRUE(SameValues(actual.MaGap26, expected.MaGap26)) << "MaGap26";
    EXPECT_TRUE(SameValues(actual.Rci9, expected.Rci9)) << "Rci9";
    EXPECT_TRUE(SameValues(actual.VolumeBalance6, expected.VolumeBalance6)) << "VolumeBalance6";

    Series index{}, expected_index{};
    ComputeTradingIndex(s, index);
    reference::ComputeTradingIndex(s, expected_index);
    EXPECT_TRUE(SameValues(index, expected_index)) << "index";
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace korvane
