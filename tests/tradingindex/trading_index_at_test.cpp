// The trading index of one bar against the whole computation, on random weekly series.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "tradingindex/components.h"
#include "tradingindex/score_ladder.h"
#include "tradingindex/trading_index.h"
#include "tests/support/random_series.h"
#include "tests/support/series_assertions.h"

namespace korvane {
namespace {

using testing::Filled;
using testing::kUntouched;
using testing::RandomSeries;

// Compares bit patterns, so a NaN matches the same NaN while 0.0f does not match -0.0f.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// The nine series of `c` (const or not), in scoring order.
template <class Components>
auto InScoringOrder(Components& c) {
  // The pointers keep the const-ness of `c`, and the order is that of kTradingIndexLadders, so
  // series[c] is scored on ladder c.
  return std::array{&c.Rsi14,      &c.PsychLine12, &c.VwmaExcursion13, &c.TurnoverGap4x13,
                    &c.VwmaGap4x13, &c.PercentR30, &c.MaGap26,         &c.Rci9,
                    &c.VolumeBalance6};
}

TEST(TradingIndexAt, ComponentsAndIndexOfEveryBar) {
  RandomSeries random(21);
  for (int draw = 0; draw < 600; ++draw) {
    const PriceSeries s = random.Next();
    SCOPED_TRACE(::testing::Message() << "draw " << draw << " LastBar " << s.LastBar
                                      << " FirstBar " << s.FirstBar);
    TradingIndexComponents components;
    ComputeTradingIndexComponents(s, components);
    const auto series = InScoringOrder(std::as_const(components));
    Series index = Filled(kUntouched);
    ComputeTradingIndex(s, index);
    // Bars -1 and kSeriesSlots lie just outside the slots. There every component must be 0 and the
    // index value must be left as it was passed in.
    for (int bar = -1; bar <= kSeriesSlots; ++bar) {
      const std::array<float, 9> at = ComputeTradingIndexComponentsAt(s, bar);
      for (int c = 0; c < 9; ++c) {
        // The per-bar components must match the whole-series computation of the same series bit
        // for bit.
        const float expected = bar >= 0 && bar < kSeriesSlots ? (*series[c])[bar] : 0.0f;
        ASSERT_TRUE(Same(at[c], expected))
            << "component " << c + 1 << " bar " << bar << ": " << at[c] << " instead of " << expected;
      }
      float value = kUntouched;
      ComputeTradingIndexAt(s, bar, value);
      const float expected = bar >= 0 && bar < kSeriesSlots ? index[bar] : kUntouched;
      ASSERT_TRUE(Same(value, expected)) << "bar " << bar << ": " << value << " instead of " << expected;
    }
  }
}

// Component values on and around every threshold, scored for one bar and for a whole series.
TEST(TradingIndexAt, ScoresOfOneBarAsTheSeriesScoresThem) {
  RandomSeries random(22);
  for (int draw = 0; draw < 2000; ++draw) {
    std::array<float, 9> values;
    TradingIndexComponents components;
    // These pointers are non-const so that each component series can be filled below.
    const auto series = InScoringOrder(components);
    for (int c = 0; c < 9; ++c) {
      const ScoreLadder& ladder = kTradingIndexLadders[c];
      float v = ladder.threshold(random.Int(0, ladder.count - 1));
      // Moves v one float step above or below the threshold, so that both sides of a band boundary
      // get scored.
      if (random.Chance(0.5)) v = std::nextafter(v, random.Chance(0.5) ? 1e9f : -1e9f);
      if (random.Chance(0.2)) v = static_cast<float>(random.Int(-200, 200));
      values[c] = v;
      // Every slot gets the same value, so any scored bar of the series must match the single-bar
      // score.
      series[c]->fill(v);
    }
    Series index = Filled(kUntouched);
    // With last_bar 40, bars 31..40 are scored, and bar 35 lies among them.
    CombineComponentScores(index, components, 40);
    ASSERT_TRUE(Same(CombineComponentScoresOfBar(values), index[35]));
  }
}

}  // namespace
}  // namespace korvane
