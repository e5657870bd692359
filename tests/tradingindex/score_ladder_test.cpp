/*
 * Tests ScoreOnLadder and CombineComponentScores. The score tables must equal 100·k/m in single
 * precision. A value on a band threshold takes the band below, and far, infinite or NaN values go
 * to the ends or to zero. Combining the nine scores writes bars 31 through LastBar, capped at bar
 * 300. The Component enum indexes both kTradingIndexLadders and, through ComponentSeries, the
 * series of TradingIndexComponents, so both must keep the same order.
 */
#include "tradingindex/score_ladder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>

#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

enum Component {
  kRsi14,
  kPsychLine12,
  kVwmaExcursion13,
  kTurnoverGap4x13,
  kVwmaGap4x13,
  kPercentR30,
  kMaGap26,
  kRci9,
  kVolumeBalance6
};

// The pointer order must match the Component enum; an index outside 0..8 reads past the array.
Series& ComponentSeries(TradingIndexComponents& c, int component) {
  Series* all[] = {&c.Rsi14,           &c.PsychLine12, &c.VwmaExcursion13,
                   &c.TurnoverGap4x13, &c.VwmaGap4x13, &c.PercentR30,
                   &c.MaGap26,         &c.Rci9,        &c.VolumeBalance6};
  return *all[component];
}

void ExpectScoresAreHundredKOverM(std::span<const float> scores) {
  // m is the number of steps, one less than the table size; for m = 9, k = 1 gives 11.111111.
  const int m = static_cast<int>(scores.size()) - 1;
  for (int k = 0; k <= m; ++k) {
    // The quotient is formed in double and rounded once to float, and the tables must match that
    // bit for bit.
    EXPECT_EQ(scores[k], static_cast<float>(100.0 * k / m)) << "m = " << m << ", k = " << k;
  }
}

TEST(ScoreTablesTest, AreHundredKOverMInSinglePrecision) {
  ExpectScoresAreHundredKOverM(kNineStepScores);
  ExpectScoresAreHundredKOverM(kThirteenStepScores);
  ExpectScoresAreHundredKOverM(kNineteenStepScores);
}

struct ScoreCase {
  int component;
  float value;
  float score;
};

TEST(ScoreOnLadderTest, ValuesOnThresholdsTakeTheBandBelowAndFarValuesTheEnds) {
  const float kInf = std::numeric_limits<float>::infinity();
  // RSI 90 scores 11.111111 while the next float above scores 0: a threshold value belongs to the
  // band below. The RSI ladder scores high values low, while %R scores them high.
  const ScoreCase cases[] = {
      {kRsi14, 90.0f, 11.111111f},
      {kRsi14, std::nextafter(90.0f, kInf), 0.0f},
      {kRsi14, 55.0f, 44.444443f},
      {kRsi14, 10.0f, 100.0f},
      {kRsi14, std::nextafter(10.0f, kInf), 88.888885f},
      {kPsychLine12, 50.0f, 55.555557f},
      {kRci9, -90.0f, 100.0f},
      {kRci9, 90.0f, 5.263158f},
      {kRci9, -100.0f, 100.0f},
      {kPercentR30, 90.0f, 88.888885f},
      {kPercentR30, std::nextafter(90.0f, kInf), 100.0f},
      {kPercentR30, 10.0f, 0.0f},
      {kPercentR30, std::nextafter(10.0f, kInf), 11.111111f},
      {kPercentR30, -40.0f, 0.0f},
      {kPercentR30, 495.2f, 100.0f},
      {kTurnoverGap4x13, 900.0f, 0.0f},
      {kTurnoverGap4x13, -7.5f, 61.53846f},
      {kTurnoverGap4x13, -900.0f, 100.0f},
      {kVwmaGap4x13, 8.0f, 11.111111f},
      {kVwmaGap4x13, -8.0f, 100.0f},
      {kVwmaGap4x13, 0.0f, 55.555557f},
      {kVwmaGap4x13, -0.0f, 55.555557f},
      {kMaGap26, 12.0f, 30.76923f},
      {kMaGap26, 30.0f, 7.6923075f},
      {kVolumeBalance6, 33.3f, 31.578947f},
      {kVolumeBalance6, -100.0f, 100.0f},
      {kVolumeBalance6, 100.0f, 0.0f},
      {kRsi14, kInf, 0.0f},
      {kRsi14, -kInf, 100.0f},
      {kPercentR30, kInf, 100.0f},
      {kPercentR30, -kInf, 0.0f},
  };
  for (const ScoreCase& c : cases) {
    EXPECT_EQ(ScoreOnLadder(kTradingIndexLadders[c.component], c.value), c.score)
        << "component " << c.component + 1 << ", value " << c.value;
  }
}

// The bands of the excursion ladder: (lower, upper] -> score, ends open.
TEST(ScoreOnLadderTest, ExcursionLadderBands) {
  struct Band {
    float lower, upper, score;
  };
  const float kInf = std::numeric_limits<float>::infinity();
  const Band bands[] = {
      {12, kInf, 0.0f},      {10, 12, 7.6923075f}, {8, 10, 15.384615f}, {6, 8, 23.076923f},
      {4, 6, 30.76923f},     {2, 4, 38.46154f},    {0, 2, 46.153847f},  {-2, 0, 53.846153f},
      {-4, -2, 61.53846f},   {-6, -4, 69.23077f},  {-8, -6, 76.92308f}, {-10, -8, 84.61539f},
      {-12, -10, 92.30769f}, {-kInf, -12, 100.0f},
  };
  const ScoreLadder& ladder = kTradingIndexLadders[kVwmaExcursion13];
  for (const Band& band : bands) {
    // Each band is checked at both ends: the float just above its open lower bound and its upper
    // bound itself; infinite bounds become ±1e30 so the values stay finite.
    const float lowest_inside = std::isinf(band.lower) ? -1e30f : std::nextafter(band.lower, kInf);
    const float highest_inside = std::isinf(band.upper) ? 1e30f : band.upper;
    for (float value : {lowest_inside, highest_inside}) {
      EXPECT_EQ(ScoreOnLadder(ladder, value), band.score) << "value " << value;
    }
  }
}

TEST(ScoreOnLadderTest, NanScoresZero) {
  // NaN scores 0 on every ladder, whichever way the ladder runs.
  for (const ScoreLadder& ladder : kTradingIndexLadders) {
    EXPECT_EQ(ScoreOnLadder(ladder, std::numeric_limits<float>::quiet_NaN()), 0.0f);
  }
}

class CombineTest : public ::testing::Test {
 protected:
  static constexpr float kUntouched = -12345.0f;
  // The marker fill shows which bars a combine call writes.
  void SetUp() override { index_.fill(kUntouched); }

  void SetBar(int bar, const std::array<float, 9>& values) {
    for (int c = 0; c < 9; ++c) ComponentSeries(components_, c)[bar] = values[c];
  }

  TradingIndexComponents components_;
  Series index_;
};

TEST_F(CombineTest, WorkedExample) {
  const std::array<float, 9> values = {55.0f, 50.0f, 3.1f,    -7.5f, 0.0f,
                                       85.0f, 12.0f, -100.0f, 33.3f};
  const std::array<float, 9> scores = {44.444443f, 55.555557f, 38.46154f, 61.53846f, 55.555557f,
                                       88.888885f, 30.76923f,  100.0f,    31.578947f};
  double sum = 0.0;
  for (int c = 0; c < 9; ++c) {
    EXPECT_EQ(ScoreOnLadder(kTradingIndexLadders[c], values[c]), scores[c])
        << "component " << c + 1;
    sum += scores[c];
  }
  // The mean of the nine scores is 56.31029, and the index written is 100 minus it: 43.68971.
  EXPECT_EQ(static_cast<float>(sum / 9), 56.31029f);

  SetBar(31, values);
  CombineComponentScores(index_, components_, 31);
  EXPECT_EQ(index_[31], 43.68971f);
  EXPECT_EQ(index_[32], kUntouched);
}

TEST_F(CombineTest, AllBottomGivesZeroAndAllTopGivesHundred) {
  // Bar 31 takes each component's top score, so the index is 100 - 100 = 0; bar 32 takes each
  // bottom score, giving 100.
  SetBar(31, {10.0f, 10.0f, -12.0f, -30.0f, -8.0f, 90.5f, -30.0f, -90.0f, -90.0f});
  SetBar(32, {90.5f, 90.5f, 12.5f, 30.5f, 8.5f, 10.0f, 30.5f, 90.5f, 90.5f});
  CombineComponentScores(index_, components_, 32);
  EXPECT_EQ(index_[31], 0.0f);
  EXPECT_EQ(index_[32], 100.0f);
}

TEST_F(CombineTest, WritesBars31ToLastBarOnly) {
  // The list includes LastBar values below 31, down to negative, for which nothing may be written.
  for (int last_bar : {-5, 0, 30, 31, 32, 150, 300}) {
    SCOPED_TRACE(last_bar);
    index_.fill(kUntouched);
    CombineComponentScores(index_, components_, last_bar);
    for (int i = 0; i < kSeriesSlots; ++i) {
      const bool written = i >= 31 && i <= last_bar;
      // All-zero components give the same index on every bar.
      if (written) {
        EXPECT_EQ(index_[i], index_[31]) << "bar " << i;
      } else {
        EXPECT_EQ(index_[i], kUntouched) << "bar " << i;
      }
    }
  }
}

TEST_F(CombineTest, LastBarBeyondTheSeriesStopsAtBar300) {
  // A LastBar far beyond the series still writes bar 300 but leaves slot 301 untouched.
  CombineComponentScores(index_, components_, 100000);
  EXPECT_NE(index_[300], kUntouched);
  EXPECT_EQ(index_[301], kUntouched);
}

}  // namespace
}  // namespace korvane
