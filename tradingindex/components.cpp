#include "tradingindex/components.h"

#include <algorithm>
#include <cstdint>

#include "base/series.h"
#include "indicators/lanes.h"

namespace korvane {
namespace {

// Several components are computed for every bar up to 300 in loops with a fixed trip count,
// which the compiler turns into vector instructions, and only their bars up to LastBar are kept.
// Every window looks back, so no kept bar depends on a later one.

// The smoothed components start at this bar, the first with a 13-bar average.
constexpr int kSmoothingStart = 13;

using DoubleSeries = std::array<double, kSeriesSlots>;

// The intermediate series of one computation, all zero at the start.
struct WorkSeries {
  Series vwma13{}, vwma4{}, turnover4{}, turnover13{}, sma26{};
  Series raw_excursion{}, raw_turnover_gap{}, raw_vwma_gap{};
};

void KeepBars(const Series& values, int first, int last_bar, Series& out) {
  for (int i = first; i <= last_bar; ++i) out[i] = values[i];
}

// Percent gap of a from b, stored in `out`; a zero b leaves `out` as it is.
void StorePercentGap(float a, float b, float& out) {
  if (b == 0.0f) return;
  out = ToFloat((static_cast<double>(a) - b) / b * 100.0);
}

// Running 4- and 13-bar sums of close x volume (P) and of volume (Q), carried as
// sum = sum - term(i - n) + term(i) in double. The VWMA is P / Q, the average turnover P / n.
void ComputeVolumeAverages(const PriceSeries& s, int last_bar, WorkSeries& work) {
  double p4 = 0.0, q4 = 0.0, p13 = 0.0, q13 = 0.0;
  // Carries the n-bar sums of turnover (p) and volume (q) on to bar i.
  const auto slide = [&s](int n, int i, double turnover, double volume, double& p, double& q) {
    if (i > n) {
      p = p - static_cast<double>(s.AdjClose[i - n]) * s.Volume[i - n] + turnover;
      q = q - s.Volume[i - n] + volume;
    } else {
      p += turnover;
      q += volume;
    }
  };
  for (int i = 1; i <= last_bar; ++i) {
    const double turnover = static_cast<double>(s.AdjClose[i]) * s.Volume[i];
    const double volume = s.Volume[i];
    slide(4, i, turnover, volume, p4, q4);
    slide(13, i, turnover, volume, p13, q13);
    if (i >= 4) {
      if (q4 != 0.0) work.vwma4[i] = ToFloat(p4 / q4);
      work.turnover4[i] = ToFloat(p4 / 4);
    }
    if (i >= 13) {
      if (q13 != 0.0) work.vwma13[i] = ToFloat(p13 / q13);
      work.turnover13[i] = ToFloat(p13 / 13);
    }
  }
}

void ComputeRsi14(const Series& close, int last_bar, Series& out) {
  constexpr int kChanges = 14;
  // The rise and the fall of each close; adding a 0 to the sums changes nothing.
  DoubleSeries rise, fall;
  for (int j = 1; j <= kBarCount; ++j) {
    const double change = static_cast<double>(close[j]) - close[j - 1];
    rise[j] = change > 0.0 ? change : 0.0;
    fall[j] = change < 0.0 ? -change : 0.0;
  }
  DoubleSeries value;
  for (int i = kChanges + 1; i <= kBarCount; ++i) {
    double rises = 0.0, falls = 0.0;
#pragma GCC unroll 14
    for (int k = 0; k < kChanges; ++k) {
      rises += rise[i - kChanges + 1 + k];
      falls += fall[i - kChanges + 1 + k];
    }
    double up = rises / kChanges;
    const double down = falls / kChanges;
    up = up == 0.0 ? 0.000001 : up;
    value[i] = 100.0 / (down / up + 1.0);
  }
  for (int i = kChanges + 1; i <= last_bar; ++i) out[i] = ToFloat(value[i]);
}

// Share of rising closes over 12 changes; an unchanged close right after a rise counts once.
void ComputePsychLine12(const Series& close, int last_bar, Series& out) {
  constexpr int kChanges = 12;
  std::array<int32_t, kSeriesSlots> rise, fall, same;
  for (int j = 1; j <= kBarCount; ++j) {
    rise[j] = close[j - 1] < close[j];
    fall[j] = close[j - 1] > close[j];
    same[j] = close[j - 1] == close[j];
  }
  Series value;
  for (int i = kChanges + 1; i <= kBarCount; ++i) {
    int32_t count = 0, after_rise = 0;
#pragma GCC unroll 12
    for (int k = 0; k < kChanges; ++k) {
      const int j = i - kChanges + 1 + k;
      after_rise = (after_rise | rise[j]) & (1 - fall[j]);
      const int32_t repeat = after_rise & same[j];
      count += rise[j] + repeat;
      after_rise ^= repeat;
    }
    value[i] = ToFloat(static_cast<double>(count) / kChanges * 100.0);
  }
  KeepBars(value, kChanges + 1, last_bar, out);
}

void ComputeRawExcursion(const PriceSeries& s, int last_bar, WorkSeries& work) {
  Series& raw = work.raw_excursion;
  for (int i = kSmoothingStart; i <= last_bar; ++i) {
    const float close = s.AdjClose[i];
    const float average = work.vwma13[i];
    if (close == 0.0f) {
      raw[i] = raw[i - 1];
    } else if (average < close) {
      StorePercentGap(s.AdjHigh[i], average, raw[i]);
    } else {
      StorePercentGap(s.AdjLow[i], average, raw[i]);
    }
  }
}

// S(13) = X(13), S(i) = (X(i) - S(i - 1)) * a / b + S(i - 1), multiplied by a before the division.
// The three smoothings run in one loop so that their chains of dependent steps overlap.
void SmoothComponents(const WorkSeries& work, int last_bar, TradingIndexComponents& c) {
  if (last_bar < kSmoothingStart) return;
  float excursion = work.raw_excursion[kSmoothingStart];
  float turnover_gap = work.raw_turnover_gap[kSmoothingStart];
  float vwma_gap = work.raw_vwma_gap[kSmoothingStart];
  c.VwmaExcursion13[kSmoothingStart] = excursion;
  c.TurnoverGap4x13[kSmoothingStart] = turnover_gap;
  c.VwmaGap4x13[kSmoothingStart] = vwma_gap;
  for (int i = kSmoothingStart + 1; i <= last_bar; ++i) {
    excursion =
        ToFloat((work.raw_excursion[i] - static_cast<double>(excursion)) * 2 / 13 + excursion);
    turnover_gap = ToFloat((work.raw_turnover_gap[i] - static_cast<double>(turnover_gap)) * 1 / 3 +
                           turnover_gap);
    vwma_gap = ToFloat((work.raw_vwma_gap[i] - static_cast<double>(vwma_gap)) * 2 / 6 + vwma_gap);
    c.VwmaExcursion13[i] = excursion;
    c.TurnoverGap4x13[i] = turnover_gap;
    c.VwmaGap4x13[i] = vwma_gap;
  }
}

// Distance of the close down from the high of the 29 bars before it, as a percent of their range,
// in single precision throughout. The highs and lows are scanned one offset at a time for all
// bars at once; each bar still sees its 29 bars oldest first.
void ComputePercentR30(const PriceSeries& s, int last_bar, Series& out) {
  constexpr int kRange = 29;
  Series highest, lowest, value;
  for (int i = kRange; i <= kBarCount; ++i) highest[i] = s.AdjHigh[i - kRange];
  for (int k = 1; k < kRange; ++k) {
    for (int i = kRange; i <= kBarCount; ++i) {
      const float high = s.AdjHigh[i - kRange + k];
      highest[i] = high > highest[i] ? high : highest[i];
    }
  }
  for (int i = kRange; i <= kBarCount; ++i) lowest[i] = highest[i];
  for (int k = 0; k < kRange; ++k) {
    for (int i = kRange; i <= kBarCount; ++i) {
      const float low = s.AdjLow[i - kRange + k];
      lowest[i] = low < lowest[i] ? low : lowest[i];
    }
  }
  for (int i = kRange; i <= kBarCount; ++i) {
    const float range = highest[i] - lowest[i];
    const float fall = highest[i] - s.AdjClose[i];
    const float ratio = fall / range;
    value[i] = range == 0.0f ? 0.0f : ratio * 100.0f;
  }
  KeepBars(value, kRange + 2, last_bar, out);
}

// Percent gap of the close from its 26-bar average; the running sum is a float and its
// subtraction and addition are rounded separately.
void ComputeMaGap26(const Series& close, int last_bar, WorkSeries& work, Series& out) {
  constexpr int kBars = 26;
  if (last_bar < kBars) return;
  float sum = 0.0f;
  for (int j = 1; j <= kBars; ++j) sum = sum + close[j];
  work.sma26[kBars] = ToFloat(static_cast<double>(sum) / kBars);
  for (int i = kBars + 1; i <= last_bar; ++i) {
    sum = sum - close[i - kBars];
    sum = sum + close[i];
    work.sma26[i] = ToFloat(static_cast<double>(sum) / kBars);
    StorePercentGap(close[i], work.sma26[i], out[i]);
  }
}

// Rank correlation of the last nine closes with time. A close's rank is 1 plus the number of
// strictly lower closes in the window; the result is formed in single precision.
void ComputeRci9(const Series& close, int last_bar, Series& out) {
  constexpr int kBars = 9;
  Series value;
  for (int i = kBars; i <= kBarCount; ++i) {
    const float* window = &close[i - kBars + 1];
    int32_t d = 0;
#pragma GCC unroll 9
    for (int p = 0; p < kBars; ++p) {
      int32_t rank = 1;
#pragma GCC unroll 9
      for (int q = 0; q < kBars; ++q) rank += window[q] < window[p];
      const int32_t gap = p + 1 - rank;
      d += gap * gap;
    }
    const float share = static_cast<float>(6 * d) / 720.0f;
    const float correlation = 1.0f - share;
    value[i] = correlation * 100.0f;
  }
  KeepBars(value, kBars + 1, last_bar, out);
}

// Volume of rising bars minus volume of the others over six bars, as a percent of the total.
void ComputeVolumeBalance6(const PriceSeries& s, int last_bar, Series& out) {
  constexpr int kBars = 6;
  for (int i = kBars + 1; i <= last_bar; ++i) {
    double up = 0.0, down = 0.0, total = 0.0;
    for (int j = i - kBars + 1; j <= i; ++j) {
      const double volume = s.Volume[j];
      const bool rising = s.AdjOpen[j] < s.AdjClose[j];
      // Adding 0 leaves a sum unchanged.
      up += rising ? volume : 0.0;
      down += rising ? 0.0 : volume;
      total += volume;
    }
    if (total == 0.0) continue;
    out[i] = ToFloat((up - down) / total * 100.0);
  }
}

}  // namespace

void ComputeTradingIndexComponents(const PriceSeries& loaded, TradingIndexComponents& components) {
  components = TradingIndexComponents{};
  const int last_bar = std::min(loaded.last_bar(), kBarCount);
  WorkSeries work;
  ComputeVolumeAverages(loaded, last_bar, work);
  ComputeRawExcursion(loaded, last_bar, work);
  for (int i = kSmoothingStart; i <= last_bar; ++i) {
    StorePercentGap(work.turnover4[i], work.turnover13[i], work.raw_turnover_gap[i]);
    StorePercentGap(work.vwma4[i], work.vwma13[i], work.raw_vwma_gap[i]);
  }

  ComputeRsi14(loaded.AdjClose, last_bar, components.Rsi14);
  ComputePsychLine12(loaded.AdjClose, last_bar, components.PsychLine12);
  SmoothComponents(work, last_bar, components);
  ComputePercentR30(loaded, last_bar, components.PercentR30);
  ComputeMaGap26(loaded.AdjClose, last_bar, work, components.MaGap26);
  ComputeRci9(loaded.AdjClose, last_bar, components.Rci9);
  ComputeVolumeBalance6(loaded, last_bar, components.VolumeBalance6);
}

std::array<float, 9> ComputeTradingIndexComponentsAt(const PriceSeries& loaded, int bar) {
  std::array<float, 9> values{};
  const int last_bar = std::min(loaded.last_bar(), kBarCount);
  if (bar < 1 || bar > last_bar) return values;
  const Series& close = loaded.AdjClose;
  const VolumeSeries& volume = loaded.Volume;

  // The running sums from bar 1, carried one bar at a time as the full computation carries them,
  // from the products close x volume of every bar formed once.
  std::array<double, kSeriesSlots> turnovers;
  for (int i = 1; i <= kBarCount; ++i) turnovers[i] = static_cast<double>(close[i]) * volume[i];
  double p4 = 0.0, q4 = 0.0, p13 = 0.0, q13 = 0.0;
  float sum26 = 0.0f;
  const auto add_bar = [&](int i) __attribute__((always_inline)) {
    const double turnover = turnovers[i];
    if (i > 4) {
      p4 = p4 - turnovers[i - 4] + turnover;
      q4 = q4 - volume[i - 4] + volume[i];
    } else {
      p4 += turnover;
      q4 += volume[i];
    }
    if (i > 13) {
      p13 = p13 - turnovers[i - 13] + turnover;
      q13 = q13 - volume[i - 13] + volume[i];
    } else {
      p13 += turnover;
      q13 += volume[i];
    }
    if (i <= 26) {
      sum26 = sum26 + close[i];
    } else {
      sum26 = sum26 - close[i - 26];
      sum26 = sum26 + close[i];
    }
  };
  for (int i = 1; i < kSmoothingStart && i <= bar; ++i) add_bar(i);

  // From bar 13, two bars at a time: the sums step bar by bar, the averages and raw gaps of both
  // bars are formed side by side in vector lanes (every lane operation is the scalar one), then
  // the smoothing steps bar by bar. The smoothing of VwmaExcursion13 and VwmaGap4x13 runs in the
  // two lanes of one vector, that of TurnoverGap4x13 beside it. Multiplying by 2 (or 1) before
  // dividing by 13 (or 6, or 3) gives exactly the quotient by 6.5 (or 3): doubling a double is
  // exact, so one rounding of the same real quotient remains.
  using lanes::DoublePair;
  const DoublePair zero = {0.0, 0.0};
  const DoublePair hundred = {100.0, 100.0};
  const DoublePair smoothing_divisor = {6.5, 3.0};
  DoublePair smoothed = zero;  // VwmaExcursion13, VwmaGap4x13, as floats
  float turnover_gap = 0.0f;
  float raw_excursion = 0.0f;  // X(i - 1) of the excursion; X(12) is 0
  const auto percent_gap = [&](DoublePair a, DoublePair b) {
    return b != zero ? lanes::RoundToFloat((a - b) / b * hundred) : zero;
  };
  for (int i = kSmoothingStart; i <= bar; i += 2) {
    const bool pair = i < bar;
    const int k = pair ? i + 1 : i;  // the second lane repeats bar i when bar i + 1 is not wanted
    add_bar(i);
    DoublePair p4s = {p4, p4}, q4s = {q4, q4}, p13s = {p13, p13}, q13s = {q13, q13};
    if (pair) {
      add_bar(k);
      p4s[1] = p4;
      q4s[1] = q4;
      p13s[1] = p13;
      q13s[1] = q13;
    }
    const DoublePair vwma4 = q4s != zero ? lanes::RoundToFloat(p4s / q4s) : zero;
    const DoublePair vwma13 = q13s != zero ? lanes::RoundToFloat(p13s / q13s) : zero;
    const DoublePair turnover4 = lanes::RoundToFloat(p4s / DoublePair{4.0, 4.0});
    const DoublePair turnover13 = lanes::RoundToFloat(p13s / DoublePair{13.0, 13.0});
    const DoublePair closes = {close[i], close[k]};
    const DoublePair highs = {loaded.AdjHigh[i], loaded.AdjHigh[k]};
    const DoublePair lows = {loaded.AdjLow[i], loaded.AdjLow[k]};
    const DoublePair excursion_gap = percent_gap(vwma13 < closes ? highs : lows, vwma13);
    const DoublePair turnover_gaps = percent_gap(turnover4, turnover13);
    const DoublePair vwma_gaps = percent_gap(vwma4, vwma13);

    for (int lane = 0; lane < (pair ? 2 : 1); ++lane) {
      const int j = i + lane;
      const float raw = close[j] == 0.0f ? raw_excursion : static_cast<float>(excursion_gap[lane]);
      raw_excursion = raw;
      const DoublePair raw_pair = {raw, vwma_gaps[lane]};
      const float raw_turnover = static_cast<float>(turnover_gaps[lane]);
      if (j == kSmoothingStart) {
        smoothed = raw_pair;
        turnover_gap = raw_turnover;
      } else {
        smoothed = lanes::RoundToFloat((raw_pair - smoothed) / smoothing_divisor + smoothed);
        turnover_gap =
            ToFloat((raw_turnover - static_cast<double>(turnover_gap)) / 3 + turnover_gap);
      }
    }
  }
  const float excursion = static_cast<float>(smoothed[0]);
  const float vwma_gap = static_cast<float>(smoothed[1]);

  // Rsi14 from bar 15.
  if (bar >= 15) {
    double rises = 0.0, falls = 0.0;
    for (int j = bar - 13; j <= bar; ++j) {
      const double change = static_cast<double>(close[j]) - close[j - 1];
      rises += change > 0.0 ? change : 0.0;
      falls += change < 0.0 ? -change : 0.0;
    }
    double up = rises / 14;
    const double down = falls / 14;
    up = up == 0.0 ? 0.000001 : up;
    values[0] = ToFloat(100.0 / (down / up + 1.0));
  }
  // PsychLine12 from bar 13.
  if (bar >= 13) {
    int count = 0;
    bool after_rise = false;
    for (int j = bar - 11; j <= bar; ++j) {
      if (close[j - 1] < close[j]) {
        ++count;
        after_rise = true;
      }
      if (close[j - 1] > close[j]) after_rise = false;
      if (after_rise && close[j - 1] == close[j]) {
        ++count;
        after_rise = false;
      }
    }
    values[1] = ToFloat(static_cast<double>(count) / 12 * 100.0);
  }
  // The smoothed components from bar 13.
  if (bar >= kSmoothingStart) {
    values[2] = excursion;
    values[3] = turnover_gap;
    values[4] = vwma_gap;
  }
  // PercentR30 from bar 31, over bars bar - 29 to bar - 1, in single precision.
  if (bar >= 31) {
    float highest = loaded.AdjHigh[bar - 29];
    for (int j = bar - 28; j < bar; ++j) {
      const float high = loaded.AdjHigh[j];
      highest = high > highest ? high : highest;
    }
    float lowest = highest;
    for (int j = bar - 29; j < bar; ++j) {
      const float low = loaded.AdjLow[j];
      lowest = low < lowest ? low : lowest;
    }
    const float range = highest - lowest;
    const float fall = highest - close[bar];
    const float ratio = fall / range;
    values[5] = range == 0.0f ? 0.0f : ratio * 100.0f;
  }
  // MaGap26 from bar 27.
  if (bar >= 27) {
    const float sma26 = ToFloat(static_cast<double>(sum26) / 26);
    StorePercentGap(close[bar], sma26, values[6]);
  }
  // Rci9 from bar 10.
  if (bar >= 10) {
    const float* window = &close[bar - 8];
    int32_t d = 0;
    for (int p = 0; p < 9; ++p) {
      int32_t rank = 1;
      for (int q = 0; q < 9; ++q) rank += window[q] < window[p];
      const int32_t gap = p + 1 - rank;
      d += gap * gap;
    }
    const float share = static_cast<float>(6 * d) / 720.0f;
    const float correlation = 1.0f - share;
    values[7] = correlation * 100.0f;
  }
  // VolumeBalance6 from bar 7.
  if (bar >= 7) {
    double up = 0.0, down = 0.0, total = 0.0;
    for (int j = bar - 5; j <= bar; ++j) {
      const bool rising = loaded.AdjOpen[j] < close[j];
      up += rising ? volume[j] : 0.0;
      down += rising ? 0.0 : volume[j];
      total += volume[j];
    }
    if (total != 0.0) values[8] = ToFloat((up - down) / total * 100.0);
  }
  return values;
}

}  // namespace korvane
