// The trading index routines against their plain reference, on random series: the nine components,
// the scoring of component values on their ladders, and the whole index, the same bits in every
// slot (any NaN matching any NaN); and each reference component writes exactly its bars.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "indicators/written_bars.h"
#include "reference/trading_index.h"
#include "tests/support/random_series.h"
#include "tests/support/series_assertions.h"
#include "tradingindex/components.h"
#include "tradingindex/score_ladder.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

using testing::Filled;
using testing::kUntouched;
using testing::RandomSeries;
using testing::SameValues;
using testing::WrittenExactly;

// Random series each test draws; the bar-rule test takes a quarter of them, since it runs all nine
// reference components on every draw.
constexpr int kDraws = 2000;

// One component of the index: the member of TradingIndexComponents that holds it, the reference
// routine that computes it alone, and the first-bar constant that ComponentBars turns into its
// span of written bars.
struct Component {
  const char* name;
  Series TradingIndexComponents::*series;
  void (*reference)(const PriceSeries&, Series&);
  int first_bar;
};

// The order must follow kTradingIndexLadders, since the scoring test fills the series of the k-th
// entry with values drawn for the k-th ladder.
const Component kComponents[] = {
    {"Rsi14", &TradingIndexComponents::Rsi14, reference::ComputeRsi14, kRsi14FirstBar},
    {"PsychLine12", &TradingIndexComponents::PsychLine12, reference::ComputePsychLine12,
     kPsychLine12FirstBar},
    {"VwmaExcursion13", &TradingIndexComponents::VwmaExcursion13, reference::ComputeVwmaExcursion13,
     kVwmaExcursion13FirstBar},
    {"TurnoverGap4x13", &TradingIndexComponents::TurnoverGap4x13, reference::ComputeTurnoverGap4x13,
     kTurnoverGap4x13FirstBar},
    {"VwmaGap4x13", &TradingIndexComponents::VwmaGap4x13, reference::ComputeVwmaGap4x13,
     kVwmaGap4x13FirstBar},
    {"PercentR30", &TradingIndexComponents::PercentR30, reference::ComputePercentR30,
     kPercentR30FirstBar},
    {"MaGap26", &TradingIndexComponents::MaGap26, reference::ComputeMaGap26, kMaGap26FirstBar},
    {"Rci9", &TradingIndexComponents::Rci9, reference::ComputeRci9, kRci9FirstBar},
    {"VolumeBalance6", &TradingIndexComponents::VolumeBalance6, reference::ComputeVolumeBalance6,
     kVolumeBalance6FirstBar},
};

// Trace text, so a failed assertion names the draw and the FirstBar and LastBar that shaped it.
std::string DrawText(int draw, const PriceSeries& s) {
  return "draw " + std::to_string(draw) + ": FirstBar " + std::to_string(s.FirstBar) + " LastBar " +
         std::to_string(s.LastBar);
}

TEST(TradingIndexReference, ComponentsMatchTheReference) {
  RandomSeries random(31);
  for (int draw = 0; draw < kDraws; ++draw) {
    const PriceSeries s = random.Next();
    SCOPED_TRACE(DrawText(draw, s));
    TradingIndexComponents product;
    // Every component starts as the marker and plain is copied afterwards, so both routines begin
    // from the same bits and a slot that only one of them writes shows up as a difference.
    for (const Component& c : kComponents) (product.*c.series) = Filled(kUntouched);
    TradingIndexComponents plain = product;
    ComputeTradingIndexComponents(s, product);
    reference::ComputeTradingIndexComponents(s, plain);
    for (const Component& c : kComponents) {
      ASSERT_TRUE(SameValues(product.*c.series, plain.*c.series)) << c.name;
    }
  }
}

// Each reference component runs alone into a fresh series, so the slots it changes come from that
// routine alone and not from another one sharing the struct.
TEST(TradingIndexReference, EachReferenceComponentWritesItsBars) {
  RandomSeries random(32);
  for (int draw = 0; draw < kDraws / 4; ++draw) {
    const PriceSeries s = random.Next();
    SCOPED_TRACE(DrawText(draw, s));
    for (const Component& c : kComponents) {
      Series out = Filled(kUntouched);
      c.reference(s, out);
      // The span follows from the series and the first bar: for kRsi14FirstBar and LastBar 200 it
      // is bars 15..200.
      const BarSpan bars = ComponentBars(s, c.first_bar);
      ASSERT_TRUE(WrittenExactly(out, bars.first, bars.last)) << c.name;
    }
  }
}

// A range of bars to ask for: one bar, a few, a long stretch, or one that reaches past either end.
BarRange RandomRange(RandomSeries& random) {
  // A start from -2 to 302 reaches below slot 0 and past bar 300.
  const int from = random.Int(-2, 302);
  // A length of 0, a single bar, comes four times in ten; otherwise the length is 1 to 5 or 6 to
  // 300 with even odds, so the end may lie as far out as bar 602.
  const int length = random.Chance(0.4)   ? 0
                     : random.Chance(0.5) ? random.Int(1, 5)
                                          : random.Int(6, 300);
  // Both ends are inclusive: from 7 with length 0 asks for bar 7 only.
  return {from, from + length};
}

// The reference's values in `range`, what the slot held before everywhere else.
Series InRange(const Series& plain, const Series& before, BarRange range) {
  Series expected = before;
  // Clamping keeps the copy inside the slots: a range -2..3 copies slots 0..3, and a range
  // starting past the last slot copies nothing, so the marker stays.
  for (int j = std::max(range.from, 0); j <= std::min(range.to, kSeriesSlots - 1); ++j) {
    expected[j] = plain[j];
  }
  return expected;
}

std::string RangeText(BarRange range) {
  return " range " + std::to_string(range.from) + ".." + std::to_string(range.to);
}

TEST(TradingIndexReference, ComponentsOverARangeMatchTheReferenceThere) {
  RandomSeries random(35);
  for (int draw = 0; draw < kDraws; ++draw) {
    const PriceSeries s = random.Next();
    const BarRange range = RandomRange(random);
    SCOPED_TRACE(DrawText(draw, s) + RangeText(range));
    TradingIndexComponents product;
    for (const Component& c : kComponents) (product.*c.series) = Filled(kUntouched);
    TradingIndexComponents plain = product;
    ComputeTradingIndexComponents(s, product, range);
    reference::ComputeTradingIndexComponents(s, plain);
    for (const Component& c : kComponents) {
      // The expected series is built from the marker because both sides started filled with it,
      // and slots outside the range must still hold it.
      ASSERT_TRUE(
          SameValues(product.*c.series, InRange(plain.*c.series, Filled(kUntouched), range)))
          << c.name;
    }
  }
}

TEST(TradingIndexReference, IndexOverARangeMatchesTheReferenceThere) {
  RandomSeries random(36);
  for (int draw = 0; draw < kDraws; ++draw) {
    const PriceSeries s = random.Next();
    const BarRange range = RandomRange(random);
    SCOPED_TRACE(DrawText(draw, s) + RangeText(range));
    Series product = Filled(kUntouched), plain = Filled(kUntouched);
    ComputeTradingIndex(s, product, range);
    reference::ComputeTradingIndex(s, plain);
    ASSERT_TRUE(SameValues(product, InRange(plain, Filled(kUntouched), range)));
  }
}

// A value for a ladder: often exactly on one of its thresholds or one step of a float beside it,
// sometimes far off, a zero of either sign, a NaN or an infinity.
float LadderValue(RandomSeries& random, const ScoreLadder& ladder) {
  // Ten even picks: 0 to 5 land at a threshold, 6 and 7 far off, 8 and 9 on the odd values.
  const int pick = random.Int(0, 9);
  if (pick <= 5) {
    // Indices run from -1 through count, one past each end of the ladder's thresholds.
    const float threshold = ladder.threshold(random.Int(-1, ladder.count));
    const float toward[] = {-std::numeric_limits<float>::infinity(), threshold,
                            std::numeric_limits<float>::infinity()};
    // Stepping toward minus infinity, toward the threshold itself or toward plus infinity gives
    // the float just below it, the threshold exactly, or the float just above, so each comparison
    // is tried on both sides and at equality.
    return std::nextafter(threshold, toward[random.Int(0, 2)]);
  }
  // Scaled by 300 and shifted down by 150, so the value is centred on zero.
  if (pick <= 7) return static_cast<float>(random.Unit() * 300 - 150);
  const float odd[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  return odd[random.Int(0, 4)];
}

TEST(TradingIndexReference, ScoresCombineAsInTheReference) {
  RandomSeries random(33);
  for (int draw = 0; draw < kDraws; ++draw) {
    TradingIndexComponents components;
    // Nine components and nine ladders: series k gets values drawn for ladder k in every slot,
    // including slots that no bar rule names.
    for (int k = 0; k < 9; ++k) {
      for (float& value : components.*kComponents[k].series) {
        value = LadderValue(random, kTradingIndexLadders[k]);
      }
    }
    // Mostly the last bar of the series; otherwise -3 to 400, which reaches before bar 31 and past
    // 300.
    const int last_bar = random.Chance(0.7) ? kBarCount : random.Int(-3, 400);
    SCOPED_TRACE("draw " + std::to_string(draw) + ": last bar " + std::to_string(last_bar));
    Series product = Filled(kUntouched), plain = Filled(kUntouched);
    CombineComponentScores(product, components, last_bar);
    reference::CombineComponentScores(plain, components, last_bar);
    ASSERT_TRUE(SameValues(product, plain));
    // TradingIndexBars(300) gives bars 31..300 and TradingIndexBars(30) gives none. Only the
    // reference is checked, as the engine has just matched it bit for bit.
    const BarSpan bars = TradingIndexBars(last_bar);
    ASSERT_TRUE(WrittenExactly(plain, bars.first, bars.last));
  }
}

TEST(TradingIndexReference, IndexMatchesTheReference) {
  RandomSeries random(34);
  for (int draw = 0; draw < kDraws; ++draw) {
    const PriceSeries s = random.Next();
    SCOPED_TRACE(DrawText(draw, s));
    Series product = Filled(kUntouched), plain = Filled(kUntouched);
    ComputeTradingIndex(s, product);
    reference::ComputeTradingIndex(s, plain);
    ASSERT_TRUE(SameValues(product, plain));
    // The same rule, taken over the series' own last bar.
    const BarSpan bars = TradingIndexBars(s.last_bar());
    ASSERT_TRUE(WrittenExactly(plain, bars.first, bars.last));
  }
}

}  // namespace
}  // namespace korvane
