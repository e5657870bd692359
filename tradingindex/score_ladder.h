#pragma once

#include <array>

namespace korvane {

// The scores 100 * k / m (k = 0 .. m) of an m-threshold ladder, as single-precision values.
inline constexpr std::array<float, 10> kNineStepScores = {
    0.0f,       11.111111f, 22.222221f, 33.333332f, 44.444443f,
    55.555557f, 66.666664f, 77.77778f,  88.888885f, 100.0f};
inline constexpr std::array<float, 14> kThirteenStepScores = {
    0.0f,       7.6923075f, 15.384615f, 23.076923f, 30.76923f, 38.46154f, 46.153847f,
    53.846153f, 61.53846f,  69.23077f,  76.92308f,  84.61539f, 92.30769f, 100.0f};
inline constexpr std::array<float, 20> kNineteenStepScores = {
    0.0f,       5.263158f,  10.526316f, 15.789474f, 21.052631f, 26.31579f,  31.578947f,
    36.842106f, 42.105263f, 47.36842f,  52.63158f,  57.894737f, 63.157894f, 68.42105f,
    73.68421f,  78.947365f, 84.210526f, 89.47369f,  94.73684f,  100.0f};

// Evenly spaced thresholds top, top - step, ..., top - (count - 1) * step. A falling ladder scores
// a value by the number of thresholds at or above it; a rising ladder by the number strictly below
// it. Either way a value exactly on a threshold belongs to the band below that threshold.
struct ScoreLadder {
  int top;
  int step;
  int count;  // number of thresholds: 9, 13 or 19
  bool rising;

  constexpr float threshold(int k) const { return static_cast<float>(top - k * step); }
  // The score of `band` (0 .. count) thresholds passed.
  constexpr float score(int band) const {
    return count == 9    ? kNineStepScores[band]
           : count == 13 ? kThirteenStepScores[band]
                         : kNineteenStepScores[band];
  }
};

// The ladders of the nine components, in the order of TradingIndexComponents.
inline constexpr std::array<ScoreLadder, 9> kTradingIndexLadders = {{
    {90, 10, 9, false},   // Rsi14
    {90, 10, 9, false},   // PsychLine12
    {12, 2, 13, false},   // VwmaExcursion13
    {30, 5, 13, false},   // TurnoverGap4x13
    {8, 2, 9, false},     // VwmaGap4x13
    {90, 10, 9, true},    // PercentR30
    {30, 5, 13, false},   // MaGap26
    {90, 10, 19, false},  // Rci9
    {90, 10, 19, false},  // VolumeBalance6
}};

// The number of thresholds `value` passes on `ladder` (0 .. count). A NaN passes none.
int LadderBand(const ScoreLadder& ladder, float value);

// The score of `value` on `ladder`, one of the ladder's count + 1 single-precision scores.
float ScoreOnLadder(const ScoreLadder& ladder, float value);

}  // namespace korvane
