#include "tradingindex/components.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tradingindex/score_ladder.h"

namespace korvane {
namespace {

constexpr int kRci9Ladder = 7;
constexpr int kPercentR30Ladder = 5;

// A loaded series of `last_bar` bars before the first trade: prices 0, volume 1.
PriceSeries UntradedSeries(int last_bar) {
  PriceSeries s;
  s.LastBar = static_cast<float>(last_bar);
  for (int i = 1; i <= last_bar; ++i) s.Volume[i] = 1.0;
  return s;
}

void SetBar(PriceSeries& s, int bar, float open, float high, float low, float close,
            double volume) {
  s.AdjOpen[bar] = open;
  s.AdjHigh[bar] = high;
  s.AdjLow[bar] = low;
  s.AdjClose[bar] = close;
  s.Volume[bar] = volume;
}

// Bars first, first + 1, ... close at `closes` (open, high and low equal the close).
void SetCloses(PriceSeries& s, int first, const std::vector<float>& closes) {
  for (size_t k = 0; k < closes.size(); ++k) {
    const float c = closes[k];
    SetBar(s, first + static_cast<int>(k), c, c, c, c, 1000.0);
  }
}

TradingIndexComponents Compute(const PriceSeries& s) {
  TradingIndexComponents c;
  ComputeTradingIndexComponents(s, c);
  return c;
}

TEST(Rsi14Test, WindowsWithoutRises) {
  PriceSeries flat = UntradedSeries(15);
  SetCloses(flat, 1, std::vector<float>(15, 250.0f));
  EXPECT_EQ(Compute(flat).Rsi14[15], 100.0f);

  // Fourteen falls of 1: 100 / (1 / 0.000001 + 1).
  PriceSeries falling = UntradedSeries(15);
  for (int i = 1; i <= 15; ++i) SetCloses(falling, i, {static_cast<float>(300 - i)});
  EXPECT_EQ(Compute(falling).Rsi14[15], 9.99999029e-05f);
}

TEST(Rsi14Test, SumsTheFourteenChangesEndingAtTheBar) {
  // The fall of 1000 from bar 1 to bar 2 lies just outside the window of bar 16.
  PriceSeries s = UntradedSeries(16);
  std::vector<float> closes = {1100.0f, 100.0f};
  for (int k = 0; k < 7; ++k) {
    closes.push_back(closes.back() + 2.0f);
    closes.push_back(closes.back() - 1.0f);
  }
  SetCloses(s, 1, closes);
  const TradingIndexComponents c = Compute(s);
  EXPECT_EQ(c.Rsi14[16], 66.6666641f);  // up 14 / 14, down 7 / 14
  EXPECT_EQ(c.Rsi14[14], 0.0f);
}

// Closes jumping between two price levels: float sums of the changes would give 48.379486.
TEST(Rsi14Test, SumsInDoublePrecision) {
  PriceSeries s = UntradedSeries(15);
  SetCloses(s, 1,
            {4071.4f, 3.4f, 7163.8f, 7.9f, 8204.1f, 7.0f, 6205.3f, 9.1f, 2974.1f, 3.9f, 9321.2f,
             2.9f, 7857.4f, 5.9f, 1198.5f});
  EXPECT_EQ(Compute(s).Rsi14[15], 48.3794823f);
}

TEST(PsychLine12Test, UnchangedCloseAfterARiseCountsOnce) {
  PriceSeries s = UntradedSeries(20);
  SetCloses(s, 8, {100, 101, 101, 101, 100, 100, 102, 103, 103, 102, 101, 102, 102});
  EXPECT_EQ(Compute(s).PsychLine12[20], 58.3333321f);  // 7 / 12 x 100
}

TEST(Rci9Test, RanksShareTheLowerRankOnTies) {
  PriceSeries s = UntradedSeries(10);
  SetCloses(s, 2, {100, 100, 101, 99, 102, 103, 103, 104, 105});  // D = 12
  EXPECT_EQ(Compute(s).Rci9[10], 90.0f);
}

TEST(Rci9Test, SinglePrecisionMovesResultsOffThresholds) {
  struct Case {
    int d;
    std::vector<float> ranks;
    float rci;
    float score;  // of the band above the nominal threshold
  };
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 100.0f, 0.0f},
      {48, {1, 2, 3, 5, 8, 9, 7, 6, 4}, 60.000004f, 15.789474f},
      {84, {1, 2, 5, 7, 8, 9, 6, 4, 3}, 30.000002f, 31.578947f},
      {108, {1, 2, 8, 9, 6, 7, 5, 4, 3}, 10.000002f, 42.105263f},
      {156, {1, 6, 9, 8, 7, 5, 4, 3, 2}, -29.999996f, 63.157894f},
      {168, {1, 9, 8, 7, 6, 5, 4, 3, 2}, -39.999996f, 68.42105f},
      {216, {5, 8, 9, 6, 7, 4, 3, 2, 1}, -79.99999f, 89.47369f},
      {240, {9, 8, 7, 6, 5, 4, 3, 2, 1}, -100.0f, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    PriceSeries s = UntradedSeries(10);
    std::vector<float> closes;
    for (float r : c.ranks) closes.push_back(1000.0f + 7.5f * r);
    SetCloses(s, 2, closes);
    const float rci = Compute(s).Rci9[10];
    EXPECT_EQ(rci, c.rci);
    EXPECT_EQ(ScoreOnLadder(kTradingIndexLadders[kRci9Ladder], rci), c.score);
  }
}

// Bars 2 to 30 form the range of bar 31; bar 1 and bar 31's own high and low lie outside it.
PriceSeries PercentRSeries(float close31) {
  PriceSeries s = UntradedSeries(31);
  SetBar(s, 1, 500, 9999, 1, 500, 1000);
  for (int i = 2; i <= 30; ++i) SetBar(s, i, 700, 1000, 500, 800, 1000);
  s.AdjHigh[17] = 1300;
  s.AdjLow[9] = 300;
  SetBar(s, 31, close31, 5000, 1, close31, 1000);
  return s;
}

TEST(PercentR30Test, SinglePrecisionOverThe29BarsBefore) {
  const float value = Compute(PercentRSeries(1000)).PercentR30[31];
  EXPECT_EQ(value, 30.000002f);
  EXPECT_EQ(ScoreOnLadder(kTradingIndexLadders[kPercentR30Ladder], value), 33.333332f);

  EXPECT_EQ(Compute(PercentRSeries(1400)).PercentR30[31], -10.0f);  // close above the range
  EXPECT_EQ(Compute(PercentRSeries(300)).PercentR30[31], 100.0f);
}

TEST(PercentR30Test, FlatRangeStaysZero) {
  PriceSeries s = UntradedSeries(32);
  for (int i = 1; i <= 32; ++i) SetBar(s, i, 500, 500, 500, 500, 1000);
  s.AdjClose[31] = 450;
  s.AdjClose[32] = 450;
  const TradingIndexComponents c = Compute(s);
  EXPECT_EQ(c.PercentR30[31], 0.0f);
  // A close below the lows does not widen the range of the next bar.
  EXPECT_EQ(c.PercentR30[32], 0.0f);
}

// Every bar trades at 100 between 90 and 110: the 13-bar VWMA is 100, the close is not above it, so
// the raw excursion is the low's gap of -10 and the smoothed value stays -10.
TEST(VwmaExcursion13Test, ZeroCloseCarriesThePreviousExcursion) {
  PriceSeries s = UntradedSeries(21);
  for (int i = 1; i <= 21; ++i) SetBar(s, i, 100, 110, 90, 100, 1000);
  SetBar(s, 20, 0, 0, 0, 0, 1000);
  const TradingIndexComponents c = Compute(s);
  EXPECT_EQ(c.VwmaExcursion13[13], -10.0f);
  EXPECT_EQ(c.VwmaExcursion13[19], -10.0f);
  EXPECT_EQ(c.VwmaExcursion13[20], -10.0f);
  // Bar 21: VWMA 1200000 / 13000 below the close, raw excursion of the high 110 from it.
  const double vwma = static_cast<float>(1200000.0 / 13000.0);
  const double raw = static_cast<float>((110.0 - vwma) / vwma * 100.0);
  EXPECT_EQ(c.VwmaExcursion13[21], static_cast<float>((raw - -10.0) * 2 / 13 + -10.0));
}

// Bars 1 to 40 lie before the stock's first trade; it trades from bar 41.
TEST(ComponentsTest, WindowsBeforeTheFirstTrade) {
  PriceSeries s = UntradedSeries(60);
  for (int i = 41; i <= 60; ++i) {
    SetBar(s, i, 480.0f + i, 500.0f + i, 470.0f + i, 490.0f + i + (i % 3) * 7, 2000.0 + i);
  }
  const TradingIndexComponents c = Compute(s);
  struct Expectation {
    const char* name;
    const Series& series;
    int first_bar;
    float value;
  };
  const Expectation expectations[] = {
      {"Rsi14", c.Rsi14, 15, 100.0f},
      {"PsychLine12", c.PsychLine12, 13, 0.0f},
      {"VwmaExcursion13", c.VwmaExcursion13, 13, 0.0f},
      {"TurnoverGap4x13", c.TurnoverGap4x13, 13, 0.0f},
      {"VwmaGap4x13", c.VwmaGap4x13, 13, 0.0f},
      {"PercentR30", c.PercentR30, 31, 0.0f},
      {"MaGap26", c.MaGap26, 27, 0.0f},
      {"VolumeBalance6", c.VolumeBalance6, 7, -100.0f},
  };
  for (const Expectation& e : expectations) {
    for (int i = 0; i <= 40; ++i) {
      const float expected = i >= e.first_bar ? e.value : 0.0f;
      EXPECT_EQ(e.series[i], expected) << e.name << " bar " << i;
    }
    for (int i = 41; i <= 60; ++i)
      EXPECT_TRUE(std::isfinite(e.series[i])) << e.name << " bar " << i;
  }
  // Nine equal closes: ranks all 1, D = 204.
  EXPECT_EQ(c.Rci9[40], -70.0000076f);
  EXPECT_EQ(c.Rci9[9], 0.0f);
}

// With LastBar 20 every component whose window fits is written up to bar 20 and no further, and
// nothing after LastBar is read.
TEST(ComponentsTest, ShortSeriesComputesWhereWindowsFit) {
  PriceSeries s = UntradedSeries(20);
  for (int i = 1; i <= 20; ++i) SetBar(s, i, 100, 104, 96, 100.0f + (i % 4), 1000.0 * i);
  PriceSeries with_later_bars = s;
  for (int i = 21; i <= 301; ++i) SetBar(with_later_bars, i, 1e30f, 1e30f, -1e30f, 7, 1e300);

  const TradingIndexComponents c = Compute(s);
  const TradingIndexComponents later = Compute(with_later_bars);
  const Series TradingIndexComponents::*all[] = {
      &TradingIndexComponents::Rsi14,           &TradingIndexComponents::PsychLine12,
      &TradingIndexComponents::VwmaExcursion13, &TradingIndexComponents::TurnoverGap4x13,
      &TradingIndexComponents::VwmaGap4x13,     &TradingIndexComponents::PercentR30,
      &TradingIndexComponents::MaGap26,         &TradingIndexComponents::Rci9,
      &TradingIndexComponents::VolumeBalance6};
  const int first_bars[] = {15, 13, 13, 13, 13, 31, 27, 10, 7};
  for (int k = 0; k < 9; ++k) {
    const Series& series = c.*all[k];
    EXPECT_EQ(series, later.*all[k]) << "component " << k + 1;
    for (int i = 0; i < kSeriesSlots; ++i) {
      if (i < first_bars[k] || i > 20) {
        EXPECT_EQ(series[i], 0.0f) << "component " << k + 1 << " bar " << i;
      }
    }
  }
  EXPECT_NE(c.Rsi14[20], 0.0f);
  EXPECT_NE(c.Rci9[10], 0.0f);
  EXPECT_NE(c.VolumeBalance6[7], 0.0f);
}

TEST(ComponentsTest, WritesItsBarsAndLeavesTheOthers) {
  PriceSeries s = UntradedSeries(40);
  for (int i = 1; i <= 40; ++i) SetBar(s, i, 100, 104, 96, 100.0f + (i % 5), 1000.0 * i);
  // A flat 29-bar range before bar 31: PercentR30 divides by zero there.
  for (int i = 2; i <= 30; ++i) s.AdjHigh[i] = s.AdjLow[i] = 100;
  TradingIndexComponents c;
  c.Rsi14.fill(55.0f);
  c.PercentR30.fill(55.0f);
  ComputeTradingIndexComponents(s, c);
  EXPECT_EQ(c.Rsi14[14], 55.0f);  // before its first bar
  EXPECT_EQ(c.Rsi14[41], 55.0f);  // after LastBar
  EXPECT_NE(c.Rsi14[15], 55.0f);
  EXPECT_EQ(c.PercentR30[30], 55.0f);
  EXPECT_EQ(c.PercentR30[31], 0.0f);  // a zero range writes 0
}

TEST(ComponentsTest, OutOfRangeLastBarIsBounded) {
  PriceSeries s = UntradedSeries(300);
  for (int i = 1; i <= 300; ++i) SetBar(s, i, 100, 104, 96, 100.0f + (i % 7), 1000.0);
  const TradingIndexComponents at300 = Compute(s);
  s.LastBar = 5000;
  const TradingIndexComponents beyond = Compute(s);
  EXPECT_EQ(beyond.Rci9, at300.Rci9);
  EXPECT_EQ(beyond.Rsi14[301], 0.0f);
  for (float last_bar : {-3.0f, NAN, -INFINITY}) {
    s.LastBar = last_bar;
    const TradingIndexComponents none = Compute(s);
    EXPECT_EQ(none.Rsi14, Series{});
    EXPECT_EQ(none.VolumeBalance6, Series{});
  }
}

}  // namespace
}  // namespace korvane
