#include "screening/criteria.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "indicators/oscillators.h"

namespace korvane {
namespace {

constexpr int kT = 100;  // the screening bar of every case

// A stock whose bars 1 to `last` all open, close and range at `price`; adjusted prices equal the
// raw ones.
PriceSeries Flat(float price, int last = kT, double volume = 1000) {
  PriceSeries s;
  for (int j = 1; j <= last; ++j) {
    s.Open[j] = s.High[j] = s.Low[j] = s.Close[j] = price;
    s.Volume[j] = volume;
  }
  s.AdjOpen = s.Open;
  s.AdjHigh = s.High;
  s.AdjLow = s.Low;
  s.AdjClose = s.Close;
  s.LastBar = static_cast<float>(last);
  s.FirstBar = 1;
  return s;
}

void SetBar(PriceSeries& s, int bar, float open, float high, float low, float close) {
  s.Open[bar] = s.AdjOpen[bar] = open;
  s.High[bar] = s.AdjHigh[bar] = high;
  s.Low[bar] = s.AdjLow[bar] = low;
  s.Close[bar] = s.AdjClose[bar] = close;
}

void SetCloses(PriceSeries& s, int first_bar, const std::vector<float>& closes) {
  for (size_t k = 0; k < closes.size(); ++k) {
    const float c = closes[k];
    SetBar(s, first_bar + static_cast<int>(k), c, c, c, c);
  }
}

CriteriaParams DefaultParams() { return *ConvertCriteriaParams(ScreeningSettings{}); }

CriteriaSwitches Ticked(std::initializer_list<int> criteria) {
  CriteriaSwitches switches;
  for (int n : criteria) switches.Tick(static_cast<Criterion>(n));
  return switches;
}

bool Evaluate(const PriceSeries& s, const CriteriaParams& p, const CriteriaSwitches& sw,
              float year_start_bar = 1) {
  return EvaluateCriteria(s, kT, p, year_start_bar, sw);
}

TEST(EvaluateCriteria, NothingTickedPasses) {
  EXPECT_TRUE(Evaluate(Flat(10), DefaultParams(), CriteriaSwitches{}));
  // Criterion 0 is the run's, never tested here.
  EXPECT_TRUE(Evaluate(Flat(10), DefaultParams(), Ticked({0})));
}

TEST(EvaluateCriteria, ScreenBarOutsideTheSeriesFails) {
  for (int t : {0, 4, 301, -1}) {
    EXPECT_FALSE(EvaluateCriteria(Flat(10), t, DefaultParams(), 1, CriteriaSwitches{})) << t;
  }
}

// Criterion 1 with a 5-bar average; the closes of bars t - 1 and t are given.
struct PriceCrossCase {
  const char* name;
  int optma;
  float before_t_2, at_t_1, at_t;  // closes of bars t - 2, t - 1, t (earlier bars 10)
  bool passes;
};

TEST(EvaluateCriteria, PriceCrossesItsAverage) {
  const PriceCrossCase cases[] = {
      // avg(t - 1) = 9.6 > 8; avg(t) = (30 + 8 + 9.5) / 5 = 9.5 = close.
      {"upwards, equal at t", 0, 10, 8, 9.5f, true},
      {"upwards, above at t", 0, 10, 8, 11, true},
      {"upwards, below at t", 0, 10, 8, 9.25f, false},
      {"upwards, already at the average at t - 1", 0, 10, 10, 10, false},
      {"upwards, already above at t - 1", 0, 10, 12, 13, false},
      // avg(t - 1) = 10.4 < 12; avg(t) = (30 + 12 + 10.5) / 5 = 10.5 = close.
      {"downwards, equal at t", 1, 10, 12, 10.5f, true},
      {"downwards, below at t", 1, 10, 12, 9, true},
      {"downwards, not above at t - 1", 1, 10, 10, 9, false},
      {"downwards, above at t", 1, 10, 12, 11, false},
  };
  for (const auto& c : cases) {
    PriceSeries s = Flat(10);
    SetCloses(s, kT - 2, {c.before_t_2, c.at_t_1, c.at_t});
    CriteriaSwitches sw = Ticked({1});
    sw.price_cross = static_cast<CrossDirection>(c.optma);
    EXPECT_EQ(Evaluate(s, DefaultParams(), sw), c.passes) << c.name;
  }
}

TEST(EvaluateCriteria, AveragesCrossAtTheScreeningBarOnly) {
  CriteriaParams p = DefaultParams();
  p.golden_cross = {2, 4};  // golden cross of the 2- and 4-bar averages
  p.dead_cross = {2, 4};    // dead cross of the same
  // Closes 10, 10, 10, 8, 12: short(t - 1) = 9 < long(t - 1) = 9.5; both 10 at t.
  PriceSeries golden = Flat(10);
  SetCloses(golden, kT - 1, {8, 12});
  EXPECT_TRUE(Evaluate(golden, p, Ticked({2})));
  EXPECT_FALSE(Evaluate(golden, p, Ticked({3})));

  // Closes ..., 12, 8: the mirror image is a dead cross with equal averages at t.
  PriceSeries dead = Flat(10);
  SetCloses(dead, kT - 1, {12, 8});
  EXPECT_TRUE(Evaluate(dead, p, Ticked({3})));
  EXPECT_FALSE(Evaluate(dead, p, Ticked({2})));

  // The golden cross one and two bars before t: the short average stays above, no cross at t.
  for (int shift : {1, 2}) {
    PriceSeries later = Flat(10);
    SetCloses(later, kT - 1 - shift, {8, 12, 14, 15});
    EXPECT_FALSE(Evaluate(later, p, Ticked({2}))) << shift;
  }
}

TEST(EvaluateCriteria, VolumeRatioAtLeastTheFactor) {
  struct Case {
    double volume_at_t;
    bool passes;
  };
  // The mean of the five volumes before t is 1000; 1300 / 1000 is 1.3 as a float, equal to P6.
  for (const Case c : {Case{1300, true}, Case{1299, false}, Case{5000, true}}) {
    PriceSeries s = Flat(10);
    s.Volume[kT] = c.volume_at_t;
    EXPECT_EQ(Evaluate(s, DefaultParams(), Ticked({4})), c.passes) << c.volume_at_t;
  }
}

// Bars around t for the band criteria. Typical prices: 100 everywhere, 90 on bars t - 29 to
// t - 25, 95 on t - 24 and t - 23, 105 on t - 1 and t. Over the 25 bars ending at t the middle line
// is 100 and the deviation exactly 2, and the middle line rose on each of the last five bars.
PriceSeries BandStock() {
  PriceSeries s = Flat(100);
  for (int j = kT - 29; j <= kT - 25; ++j) SetBar(s, j, 90, 90, 90, 90);
  SetBar(s, kT - 24, 95, 95, 95, 95);
  SetBar(s, kT - 23, 95, 95, 95, 95);
  SetBar(s, kT - 1, 105, 107, 104, 104);  // typical 105
  SetBar(s, kT, 105, 107, 104, 104);
  return s;
}

// Gives bar t the close `close` with the typical price kept at 105.
void SetCloseKeepingTypical(PriceSeries& s, int bar, float open, float close) {
  const float high = close + 10;
  SetBar(s, bar, open, high, 315 - high - close, close);
}

TEST(EvaluateCriteria, BetweenTwoAndThreeSigma) {
  struct Case {
    const char* name;
    float close;
    bool flat_middle;
    bool passes;
  };
  const Case cases[] = {
      {"on the +2 sigma band (104)", 104, false, true},
      {"between the bands", 105, false, true},
      {"on the +3 sigma band (106)", 106, false, false},
      {"below +2 sigma", 103.99f, false, false},
      {"middle line flat on one of the five bars", 105, true, false},
  };
  for (const auto& c : cases) {
    PriceSeries s = BandStock();
    SetCloseKeepingTypical(s, kT, c.close, c.close);
    if (c.flat_middle) SetBar(s, kT - 27, 100, 100, 100, 100);  // middle(t - 2) == middle(t - 3)
    EXPECT_EQ(Evaluate(s, DefaultParams(), Ticked({6})), c.passes) << c.name;
  }
}

TEST(EvaluateCriteria, TovinLineBoundsAreInclusive) {
  // Equal closes: RSI 100 and RCI 220/3 make the line about 93.33.
  const PriceSeries s = Flat(10);
  Series rsi{}, rci{}, tovin{};
  ComputeRsi(s, 15, 14, rsi, s.AdjClose);
  ComputeRci(s, 9, rci, 9, s.AdjClose);
  ComputeTovinLine(rsi, rci, kT, tovin);
  const float line = tovin[kT];
  ASSERT_NEAR(line, 93.3333, 1e-4);
  struct Case {
    float low, high;
    bool passes;
  };
  const Case cases[] = {
      {line, 100, true},
      {0, line, true},
      {line, line, true},
      {std::nextafter(line, 100.0f), 100, false},
      {0, std::nextafter(line, 0.0f), false},
      {0, 10, false},  // the design values
  };
  for (const Case& c : cases) {
    CriteriaParams p = DefaultParams();
    p.tovin = {c.low, c.high};
    EXPECT_EQ(Evaluate(s, p, Ticked({7})), c.passes) << c.low << " " << c.high;
  }
}

TEST(EvaluateCriteria, NewYearHigh) {
  struct Case {
    const char* name;
    float close_at_t, high_at_t;
    bool passes;
  };
  // Highs 10 with one high of 15 at bar 60; the year starts at bar 40; bar 30 has a high of 50.
  const Case cases[] = {
      {"close equal to the year's high", 15, 15, false},
      {"close above it", 15.5f, 15.5f, true},
      {"close above it, bar t's own high higher still", 15.5f, 20, true},
      {"close below it", 14, 14, false},
  };
  for (const auto& c : cases) {
    PriceSeries s = Flat(10);
    SetBar(s, 30, 10, 50, 10, 10);
    SetBar(s, 60, 10, 15, 10, 10);
    SetBar(s, kT, c.close_at_t, c.high_at_t, c.close_at_t, c.close_at_t);
    EXPECT_EQ(Evaluate(s, DefaultParams(), Ticked({8}), 40), c.passes) << c.name;
  }
  // With the year starting before bar 30 its high of 50 counts.
  PriceSeries s = Flat(10);
  SetBar(s, 30, 10, 50, 10, 10);
  SetBar(s, kT, 15.5f, 15.5f, 15.5f, 15.5f);
  EXPECT_FALSE(Evaluate(s, DefaultParams(), Ticked({8}), 30));
}

// One-bar ranges (high 18, low 10): with periods 1, 1, 2, %D is (close - 10) / 8 * 100 of the bar
// and the slow %D the mean of the last two %D values.
PriceSeries StochasticStock(float close_t2, float close_t1, float close_t) {
  PriceSeries s = Flat(14);
  for (int j = 1; j <= kT; ++j) SetBar(s, j, 14, 18, 10, 14);
  SetBar(s, kT - 2, 14, 18, 10, close_t2);
  SetBar(s, kT - 1, 14, 18, 10, close_t1);
  SetBar(s, kT, 14, 18, 10, close_t);
  return s;
}

TEST(EvaluateCriteria, StochasticsRangeThenCross) {
  struct Case {
    const char* name;
    float c2, c1, c;  // %D 50 / 25 / 75 for closes 14 / 12 / 16
    int optSTC;
    float low, high;
    bool passes;
  };
  const Case cases[] = {
      // %D 50, 25, 75: slow 37.5 at t - 1 (above 25) and 50 at t (below 75): a golden cross.
      {"GC, %D equal to the upper bound", 14, 12, 16, 0, 0, 75, true},
      {"GC, %D equal to the lower bound", 14, 12, 16, 0, 75, 100, true},
      {"GC, %D above the upper bound", 14, 12, 16, 0, 0, 74.9f, false},
      {"GC, %D below the lower bound", 14, 12, 16, 0, 75.1f, 100, false},
      {"GC asked, dead cross present", 12, 16, 12, 0, 0, 100, false},
      // %D 25, 75, 25: slow 50 at t - 1 (below 75) and 50 at t (above 25): a dead cross.
      {"DC", 12, 16, 12, 1, 0, 100, true},
      {"DC asked, golden cross present", 14, 12, 16, 1, 0, 100, false},
      {"no cross", 14, 14, 14, 0, 0, 100, false},
  };
  for (const auto& c : cases) {
    CriteriaParams p = DefaultParams();
    p.dip = {1, 1, 2, {c.low, c.high}};
    CriteriaSwitches sw = Ticked({9});
    sw.dip_cross = static_cast<CrossDirection>(c.optSTC);
    EXPECT_EQ(Evaluate(StochasticStock(c.c2, c.c1, c.c), p, sw), c.passes) << c.name;
  }
}

// Criterion 5 on the band stock: +1 sigma is 102 and the middle line 100 at t, +1 sigma about
// 101.5 at t - 1.
TEST(EvaluateCriteria, BearishBarAtOneSigma) {
  struct Case {
    const char* name;
    float open_t1, close_t1;  // bar t - 1, typical kept at 105
    float open_t, close_t;    // bar t, typical kept at 105
    bool fell, between, both,
        neither;  // outcome with the "fell below" test, the "between" test, both, none ticked
  };
  const Case cases[] = {
      {"fell below +1 sigma to under the middle line", 105, 104, 110, 99, true, false, true, true},
      {"fell below +1 sigma, stays above the middle", 105, 104, 110, 101, true, true, true, true},
      {"between +1 sigma and the middle, no fall", 105, 101, 110, 101, false, true, true, true},
      {"between, but not bearish", 105, 104, 101, 101, false, false, false, true},
      {"above +1 sigma", 105, 104, 110, 103, false, false, false, true},
  };
  for (const auto& c : cases) {
    PriceSeries s = BandStock();
    SetCloseKeepingTypical(s, kT - 1, c.open_t1, c.close_t1);
    SetCloseKeepingTypical(s, kT, c.open_t, c.close_t);
    CriteriaSwitches sw = Ticked({5});
    sw.band_fell_below_one_sigma = true;
    sw.band_between_one_sigma_and_middle = false;
    EXPECT_EQ(Evaluate(s, DefaultParams(), sw), c.fell) << c.name << ", fell";
    sw.band_fell_below_one_sigma = false;
    sw.band_between_one_sigma_and_middle = true;
    EXPECT_EQ(Evaluate(s, DefaultParams(), sw), c.between) << c.name << ", between";
    sw.band_fell_below_one_sigma = true;
    sw.band_between_one_sigma_and_middle = true;
    EXPECT_EQ(Evaluate(s, DefaultParams(), sw), c.both) << c.name << ", both";
    sw.band_fell_below_one_sigma = false;
    sw.band_between_one_sigma_and_middle = false;
    EXPECT_EQ(Evaluate(s, DefaultParams(), sw), c.neither) << c.name << ", none";
  }
}

TEST(EvaluateCriteria, LongPeriodComparesWhatAnEarlierCriterionLeft) {
  // Closes ..., 10, 14, 10.5, 12 at t - 2, t - 1, t. Criterion 1 (5-bar average) passes and
  // leaves its average in the shared series: 10.9 at t - 1, 11.3 at t. A 101-bar short average
  // writes neither bar, so criterion 2 compares those values with the 2-bar average (12.25 at
  // t - 1, 11.25 at t): a golden cross.
  PriceSeries s = Flat(10);
  SetCloses(s, kT - 2, {14, 10.5f, 12});
  CriteriaParams p = DefaultParams();
  p.golden_cross = {kT + 1, 2};
  EXPECT_TRUE(Evaluate(s, p, Ticked({1})));
  EXPECT_TRUE(Evaluate(s, p, Ticked({1, 2})));
  // Alone, criterion 2 finds zeros there and fails; the next call starts from zeros again.
  EXPECT_FALSE(Evaluate(s, p, Ticked({2})));
}

TEST(EvaluateCriteria, UnusablePeriodOfATickedCriterionFails) {
  // Only reachable when a criterion is ticked during a run after its period box was changed.
  for (float period : {0.0f, -5.0f, 2.5f, 301.0f}) {
    CriteriaParams p = DefaultParams();
    p.price_cross_period = period;
    EXPECT_FALSE(Evaluate(Flat(10), p, Ticked({1}))) << period;
    p = DefaultParams();
    p.dip.slow_period = period;
    EXPECT_FALSE(Evaluate(Flat(10), p, Ticked({9}))) << period;
  }
}

TEST(EvaluateCriteria, FirstFailureStopsTheTests) {
  // Criterion 1 fails on flat closes; criterion 4 would pass.
  PriceSeries s = Flat(10);
  s.Volume[kT] = 5000;
  EXPECT_TRUE(Evaluate(s, DefaultParams(), Ticked({4})));
  EXPECT_FALSE(Evaluate(s, DefaultParams(), Ticked({1, 4})));
}

}  // namespace
}  // namespace korvane
