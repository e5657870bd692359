#include "tradingindex/score_ladder.h"

#include <algorithm>

#include "base/series.h"
#include "tradingindex/trading_index.h"

namespace korvane {

float ScoreLadder::score(int band) const {
  switch (count) {
    case 9:
      return kNineStepScores[band];
    case 13:
      return kThirteenStepScores[band];
    default:
      return kNineteenStepScores[band];
  }
}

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

void CombineComponentScores(Series& trading_index, const TradingIndexComponents& components,
                            int last_bar) {
  constexpr int kFirstScoredBar = 31;
  const std::array<const Series*, 9> series = {
      &components.Rsi14,       &components.PsychLine12, &components.VwmaExcursion13,
      &components.TurnoverGap4x13, &components.VwmaGap4x13, &components.PercentR30,
      &components.MaGap26,     &components.Rci9,        &components.VolumeBalance6};
  last_bar = std::min(last_bar, kBarCount);
  for (int i = kFirstScoredBar; i <= last_bar; ++i) {
    double sum = 0.0;
    for (int c = 0; c < 9; ++c) sum += ScoreOnLadder(kTradingIndexLadders[c], (*series[c])[i]);
    const float mean = ToFloat(sum / 9.0);
    trading_index[i] = ToFloat(100.0 - mean);
  }
}

}  // namespace korvane
