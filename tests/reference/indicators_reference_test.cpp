// Each indicator routine of the engine against its plain reference, on random series: every slot of
// every output, all of them filled beforehand, holds the same bits after both (any NaN matching any
// NaN), so both write the same bars; asked for a range of bars, the engine writes the reference's
// values in that range and leaves every other slot. And the reference writes the bars
// indicators/written_bars.h names, and no other.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "indicators/bands.h"
#include "indicators/moving_average.h"
#include "indicators/oscillators.h"
#include "indicators/written_bars.h"
#include "reference/indicators.h"
#include "tests/support/random_series.h"
#include "tests/support/series_assertions.h"

namespace korvane {
namespace {

using testing::Filled;
using testing::kUntouched;
using testing::RandomSeries;
using testing::SameValues;

constexpr int kDraws = 3000;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One random case: a loaded series, periods as callers may pass them, the series a routine reads
// besides the loaded arrays, and what the outputs hold before the call.
struct Draw {
  PriceSeries loaded;
  float n, p, q, r, k;  // p is often n plus a few bars, as the RSI and the RCI need
  Series src, avg;      // avg: the average of ComputeMaDeviation, the RCI of ComputeTovinLine
  int last;             // ComputeTovinLine's last bar
  int from, to;         // ComputeWindowStdDev's window
  float mean;
  Series before_a, before_b;
};

bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Values over many magnitudes with now and then a zero, a NaN, an infinity or a float near the
// top of its range.
Series WildSeries(RandomSeries& random) {
  Series s{};
  for (int j = 1; j <= kBarCount; ++j) {
    const int pick = random.Int(0, 99);
    if (pick < 3) {
      const float odd[] = {0.0f, -0.0f, kNaN, kInfinity, -kInfinity, 3e38f, 1e-30f};
      s[j] = odd[random.Int(0, 6)];
    } else {
      s[j] = static_cast<float>(std::ldexp(random.Unit() - 0.3, random.Int(-20, 20)));
    }
  }
  return s;
}

Series SourceOf(RandomSeries& random, const PriceSeries& s) {
  switch (random.Int(0, 4)) {
    case 0:
      return s.AdjClose;
    case 1:
      return s.Close;  // raw: zeros where the stock was suspended, stray prices after LastBar
    case 2: {
      Series typical{};
      for (int j = 1; j <= kBarCount; ++j) {
        typical[j] = ToFloat((static_cast<double>(s.AdjHigh[j]) + s.AdjLow[j] + s.AdjClose[j]) / 3);
      }
      return typical;
    }
    case 3:
      return Filled(random.Chance(0.5) ? 500.0f : 0.0f);
    default:
      return WildSeries(random);
  }
}

// An average for the deviation: the moving average of the source (zero before its first bar), or
// a series with zeros and values that make the deviation overflow.
Series AverageOf(RandomSeries& random, float n, const Series& src) {
  Series avg{};
  if (random.Chance(0.7)) {
    ComputeMovingAverage(n, avg, src);
  } else {
    avg = WildSeries(random);
  }
  return avg;
}

Draw NextDraw(RandomSeries& random) {
  Draw d;
  d.loaded = random.Next();
  d.n = random.Period();
  d.p = random.Chance(0.5) ? d.n + static_cast<float>(random.Int(0, 20)) : random.Period();
  d.q = random.Period();
  d.r = random.Chance(0.3) ? random.Period() : static_cast<float>(random.Int(1, 5));
  const float multipliers[] = {2.0f, 1.0f, 2.5f, -1.0f, 0.0f, 0.3f};
  d.k = multipliers[random.Int(0, 5)];
  d.src = SourceOf(random, d.loaded);
  d.avg = AverageOf(random, d.n, d.src);
  d.last = random.Chance(0.5) ? d.loaded.last_bar() : random.Int(-3, 310);
  d.from = random.Int(-2, 303);
  d.to = random.Chance(0.8) ? d.from + random.Int(0, 40) : random.Int(-2, 303);
  d.mean = random.Chance(0.5) ? d.src[std::clamp(d.to, 0, kBarCount)] : 100.0f;
  d.before_a = Filled(kUntouched);
  // Slow %D reads the %D values it does not write: sometimes other values than the marker.
  if (random.Chance(0.5)) {
    for (float& value : d.before_a) value = static_cast<float>(random.Int(0, 100));
  }
  d.before_b = Filled(random.Chance(0.5) ? -555.5f : 12345.0f);
  return d;
}

// The outputs of one routine: two series, or one and a single value in slot 0 of `a`.
struct Outputs {
  Series a, b;
};

// Which bars of each output the reference writes: exactly the span, or (for a rule that passes
// over some bars for their values) some of its bars and none outside it.
struct Written {
  BarSpan a, b;
  bool every_bar_of_a = true;
};

// A routine run on a draw: the engine's over `range`, or the reference's when `range` is null.
struct Routine {
  const char* name;
  void (*run)(const Draw& d, Outputs& out, const BarRange* range);
  Written (*bars)(const Draw& d);
};

const Routine kRoutines[] = {
    {"MovingAverage",
     [](const Draw& d, Outputs& o, const BarRange* range) {
       if (!range) return reference::ComputeMovingAverage(d.n, o.a, d.src);
       ComputeMovingAverage(d.n, o.a, d.src, *range);
     },
     [](const Draw& d) {
       return Written{MovingAverageBars(d.n), {}};
     }},
    {"MaDeviation",
     [](const Draw& d, Outputs& o, const BarRange* range) {
       if (!range) return reference::ComputeMaDeviation(d.loaded, d.n, d.src, d.avg, o.a);
       ComputeMaDeviation(d.loaded, d.n, d.src, d.avg, o.a, *range);
     },
     [](const Draw& d) {
       return Written{MaDeviationBars(d.loaded, d.n), {}, false};
     }},
    {"VolumeRatio",
     [](const Draw& d, Outputs& o, const BarRange* range) {
       if (!range) return reference::ComputeVolumeRatio(d.loaded, d.n, o.a);
       ComputeVolumeRatio(d.loaded, d.n, o.a, *range);
     },
     [](const Draw& d) {
       return Written{VolumeRatioBars(d.loaded, d.n), {}};
     }},
    {"Rsi",
     [](const Draw& d, Outputs& o, const BarRange* range) {
       if (!range) return reference::ComputeRsi(d.loaded, d.p, d.n, o.a, d.src);
       ComputeRsi(d.loaded, d.p, d.n, o.a, d.src, *range);
     },
     [](const Draw& d) {
       return Written{RsiBars(d.loaded, d.p, d.n), {}};
     }},
    {"Rci",
     [](const Draw& d, Outputs& o, const BarRange* range) {
       if (!range) return reference::ComputeRci(d.loaded, d.p, o.a, d.n, d.src);
       ComputeRci(d.loaded, d.p, o.a, d.n, d.src, *range);
     },
     [](const Draw& d) {
       return Written{RciBars(d.loaded, d.p, d.n), {}};
     }},
    {"TovinLine",
     [](const Draw& d, Outputs& o, const BarRange* range) {
       if (!range) return reference::ComputeTovinLine(d.src, d.avg, d.last, o.a);
       ComputeTovinLine(d.src, d.avg, d.last, o.a, *range);
     },
     [](const Draw& d) {
       return Written{TovinLineBars(d.last), {}};
     }},
    {"BollingerBands",
     [](const Draw& d, Outputs& o, const BarRange* range) {
       if (!range)
         return reference::ComputeBollingerBands(d.loaded, d.p, d.q, d.k, o.a, d.src, o.b);
       ComputeBollingerBands(d.loaded, d.p, d.q, d.k, o.a, d.src, o.b, *range);
     },
     [](const Draw& d) {
       return Written{BollingerUpperBars(d.loaded, d.p, d.q), BollingerMiddleBars(d.p, d.q)};
     }},
    {"WindowStdDev",
     [](const Draw& d, Outputs& o, const BarRange* range) {
       // One cell: the range does not apply.
       (range ? ComputeWindowStdDev : reference::ComputeWindowStdDev)(d.src, d.from, d.to, o.a[0],
                                                                      d.mean);
     },
     [](const Draw& d) {
       const bool inside = d.from <= d.to && d.from >= 0 && d.to < kSeriesSlots;
       return Written{inside ? BarSpan{0, 0} : BarSpan{}, {}};
     }},
    {"Stochastics",
     [](const Draw& d, Outputs& o, const BarRange* range) {
       if (!range) return reference::ComputeStochastics(d.loaded, d.p, d.q, d.r, o.a, o.b);
       ComputeStochastics(d.loaded, d.p, d.q, d.r, o.a, o.b, *range);
     },
     [](const Draw& d) {
       const StochasticWindows w = StochasticBars(d.loaded, d.p, d.q, d.r);
       return Written{w.percent_d, w.slow_d, false};
     }},
};

class IndicatorReference : public ::testing::TestWithParam<Routine> {};

std::string DrawText(int draw, const Draw& d) {
  return "draw " + std::to_string(draw) + ": n " + std::to_string(d.n) + " p " +
         std::to_string(d.p) + " q " + std::to_string(d.q) + " r " + std::to_string(d.r) +
         " FirstBar " + std::to_string(d.loaded.FirstBar) + " LastBar " +
         std::to_string(d.loaded.LastBar);
}

TEST_P(IndicatorReference, ProductWritesTheReferenceBits) {
  const Routine& routine = GetParam();
  RandomSeries random(2024);
  for (int draw = 0; draw < kDraws; ++draw) {
    const Draw d = NextDraw(random);
    SCOPED_TRACE(DrawText(draw, d));
    Outputs product{d.before_a, d.before_b}, plain = product;
    routine.run(d, product, &kAllBars);
    routine.run(d, plain, nullptr);
    ASSERT_TRUE(SameValues(product.a, plain.a)) << "first output";
    ASSERT_TRUE(SameValues(product.b, plain.b)) << "second output";
  }
}

// The reference's values in `range`, what the slot held before everywhere else.
Series InRange(const Series& plain, const Series& before, BarRange range) {
  Series expected = before;
  for (int j = std::max(range.from, 0); j <= std::min(range.to, kSeriesSlots - 1); ++j) {
    expected[j] = plain[j];
  }
  return expected;
}

TEST_P(IndicatorReference, ProductOverARangeWritesTheReferenceBitsThere) {
  const Routine& routine = GetParam();
  if (std::string(routine.name) == "WindowStdDev") GTEST_SKIP() << "one cell, no range";
  RandomSeries random(4049);
  for (int draw = 0; draw < kDraws; ++draw) {
    const Draw d = NextDraw(random);
    // One bar, a few, a long stretch, or a range that reaches past either end of the series.
    const int from = random.Int(-2, 302);
    const int length = random.Chance(0.4)   ? 0
                       : random.Chance(0.5) ? random.Int(1, 5)
                                            : random.Int(6, 300);
    const BarRange range = {from, from + length};
    SCOPED_TRACE(DrawText(draw, d) + " range " + std::to_string(range.from) + ".." +
                 std::to_string(range.to));
    Outputs product{d.before_a, d.before_b}, plain = product;
    routine.run(d, product, &range);
    routine.run(d, plain, nullptr);
    ASSERT_TRUE(SameValues(product.a, InRange(plain.a, d.before_a, range))) << "first output";
    ASSERT_TRUE(SameValues(product.b, InRange(plain.b, d.before_b, range))) << "second output";
  }
}

// Slots outside `bars` hold what they held; inside it, every one changed when `every_bar`.
::testing::AssertionResult WritesOnly(const Series& out, const Series& before, BarSpan bars,
                                      bool every_bar) {
  for (int slot = 0; slot < kSeriesSlots; ++slot) {
    const bool written = !Same(out[slot], before[slot]);
    if (written && !bars.contains(slot)) {
      return ::testing::AssertionFailure()
             << "slot " << slot << " written outside bars " << bars.first << ".." << bars.last;
    }
    if (!written && every_bar && bars.contains(slot)) {
      return ::testing::AssertionFailure()
             << "slot " << slot << " of bars " << bars.first << ".." << bars.last << " not written";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_P(IndicatorReference, ReferenceWritesTheBarsOfItsRule) {
  const Routine& routine = GetParam();
  RandomSeries random(77);
  int drawn_with_bars = 0;
  for (int draw = 0; draw < kDraws; ++draw) {
    const Draw d = NextDraw(random);
    SCOPED_TRACE(DrawText(draw, d));
    Outputs out{d.before_a, d.before_b};
    routine.run(d, out, nullptr);
    const Written bars = routine.bars(d);
    // A written value may coincide with what the slot held only where the marker stood in it.
    const bool every_bar = bars.every_bar_of_a && Same(d.before_a[1], kUntouched);
    ASSERT_TRUE(WritesOnly(out.a, d.before_a, bars.a, every_bar)) << "first output";
    ASSERT_TRUE(WritesOnly(out.b, d.before_b, bars.b, true)) << "second output";
    drawn_with_bars += !bars.a.empty();
  }
  // The draws reach the bars of every routine often enough to mean something.
  EXPECT_GT(drawn_with_bars, kDraws / 10);
}

INSTANTIATE_TEST_SUITE_P(Routines, IndicatorReference, ::testing::ValuesIn(kRoutines),
                         [](const ::testing::TestParamInfo<Routine>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace korvane
