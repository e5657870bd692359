#include "tradingindex/score_ladder.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "base/series.h"
#include "tradingindex/trading_index.h"

namespace korvane {

int LadderBand(const ScoreLadder& ladder, float value) {
  int band = 0;
  for (int k = 0; k < ladder.count; ++k) {
    const float t = ladder.threshold(k);
    band += ladder.rising ? (value > t) : (value <= t);
  }
  return band;
}

float ScoreOnLadder(const ScoreLadder& ladder, float value) {
  return ladder.score(LadderBand(ladder, value));
}

namespace {

constexpr int kFirstScoredBar = 31;

// Adds the score of component C to sum[i] for bars 31 to last_bar. The bands of all bars are
// counted first, with the ladder's thresholds as constants: a loop the compiler turns into vector
// compares.
template <int C>
void AddComponentScores(const Series& values, int last_bar, std::array<double, kSeriesSlots>& sum) {
  constexpr ScoreLadder ladder = kTradingIndexLadders[C];
  std::array<int32_t, kSeriesSlots> band;
  for (int i = 1; i <= kBarCount; ++i) {
    int32_t b = 0;
#pragma GCC unroll 20
    for (int k = 0; k < ladder.count; ++k) {
      const float t = ladder.threshold(k);
      b += ladder.rising ? values[i] > t : values[i] <= t;
    }
    band[i] = b;
  }
  for (int i = kFirstScoredBar; i <= last_bar; ++i) sum[i] += ladder.score(band[i]);
}

}  // namespace

void CombineComponentScores(Series& trading_index, const TradingIndexComponents& components,
                            int last_bar) {
  last_bar = std::min(last_bar, kBarCount);
  if (last_bar < kFirstScoredBar) return;
  // A bar's nine scores are added in component order.
  std::array<double, kSeriesSlots> sum{};
  AddComponentScores<0>(components.Rsi14, last_bar, sum);
  AddComponentScores<1>(components.PsychLine12, last_bar, sum);
  AddComponentScores<2>(components.VwmaExcursion13, last_bar, sum);
  AddComponentScores<3>(components.TurnoverGap4x13, last_bar, sum);
  AddComponentScores<4>(components.VwmaGap4x13, last_bar, sum);
  AddComponentScores<5>(components.PercentR30, last_bar, sum);
  AddComponentScores<6>(components.MaGap26, last_bar, sum);
  AddComponentScores<7>(components.Rci9, last_bar, sum);
  AddComponentScores<8>(components.VolumeBalance6, last_bar, sum);
  for (int i = kFirstScoredBar; i <= last_bar; ++i) {
    const float mean = ToFloat(sum[i] / 9.0);
    trading_index[i] = ToFloat(100.0 - mean);
  }
}

namespace {

// The score of component C's value, with the ladder's thresholds as constants.
template <int C>
float ScoreOfComponent(float value) {
  constexpr ScoreLadder ladder = kTradingIndexLadders[C];
  int band = 0;
#pragma GCC unroll 20
  for (int k = 0; k < ladder.count; ++k) {
    const float t = ladder.threshold(k);
    band += ladder.rising ? value > t : value <= t;
  }
  return ladder.score(band);
}

template <int... C>
double SumOfScores(const std::array<float, 9>& values, std::integer_sequence<int, C...>) {
  double sum = 0;
  ((sum += ScoreOfComponent<C>(values[C])), ...);  // in component order
  return sum;
}

}  // namespace

float CombineComponentScoresOfBar(const std::array<float, 9>& values) {
  const double sum = SumOfScores(values, std::make_integer_sequence<int, 9>());
  const float mean = ToFloat(sum / 9.0);
  return ToFloat(100.0 - mean);
}

}  // namespace korvane
