#include "tradingindex/score_ladder.h"

#include <algorithm>
#include <cstdint>

#include "base/series.h"
#include "indicators/written_bars.h"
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

// Adds the score of component C to sum[i] for bars from..to. The bands of all bars are counted
// with the ladder's thresholds as constants: a loop the compiler turns into vector compares.
template <int C>
void AddComponentScores(const Series& values, int from, int to,
                        std::array<double, kSeriesSlots>& sum) {
  constexpr ScoreLadder ladder = kTradingIndexLadders[C];
  for (int i = from; i <= to; ++i) {
    int32_t band = 0;
#pragma GCC unroll 20
    for (int k = 0; k < ladder.count; ++k) {
      const float t = ladder.threshold(k);
      band += ladder.rising ? values[i] > t : values[i] <= t;
    }
    sum[i] += ladder.score(band);
  }
}

}  // namespace

void CombineComponentScores(Series& trading_index, const TradingIndexComponents& components,
                            int last_bar, BarRange range) {
  const int from = std::max(range.from, kTradingIndexFirstBar);
  const int to = std::min({range.to, last_bar, kBarCount});
  if (from > to) return;
  // A bar's nine scores are added in component order.
  std::array<double, kSeriesSlots> sum;
  std::fill(&sum[from], &sum[to] + 1, 0.0);
  AddComponentScores<0>(components.Rsi14, from, to, sum);
  AddComponentScores<1>(components.PsychLine12, from, to, sum);
  AddComponentScores<2>(components.VwmaExcursion13, from, to, sum);
  AddComponentScores<3>(components.TurnoverGap4x13, from, to, sum);
  AddComponentScores<4>(components.VwmaGap4x13, from, to, sum);
  AddComponentScores<5>(components.PercentR30, from, to, sum);
  AddComponentScores<6>(components.MaGap26, from, to, sum);
  AddComponentScores<7>(components.Rci9, from, to, sum);
  AddComponentScores<8>(components.VolumeBalance6, from, to, sum);
  for (int i = from; i <= to; ++i) {
    const float mean = ToFloat(sum[i] / 9.0);
    trading_index[i] = ToFloat(100.0 - mean);
  }
}

}  // namespace korvane
