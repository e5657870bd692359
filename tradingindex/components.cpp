#include "tradingindex/components.h"

#include <algorithm>
#include <cstdint>

#include "base/series.h"
#include "indicators/lanes.h"
#include "indicators/written_bars.h"

namespace korvane {
namespace {

// The windowed components scan their windows afresh at every bar; the smoothed components and
// MaGap26 carry running sums and smoothings from bar 1 (or 13) up to the last bar asked for, and
// store only the bars asked for. Every window looks back, so no bar depends on a later one.

using lanes::DoublePair;

// Percent gap of a from b, formed in double and rounded once; 0 when b is 0.
float PercentGap(float a, float b) {
  return b == 0.0f ? 0.0f : ToFloat((static_cast<double>(a) - b) / b * 100.0);
}

// The bars of a component that starts at `first_bar`, within `from`..`to` (to at most LastBar).
struct Bars {
  int first, last;
};
Bars Within(int first_bar, int from, int to) { return {std::max(first_bar, from), to}; }

// VwmaExcursion13, TurnoverGap4x13, VwmaGap4x13 and MaGap26 of bars from..to: the running sums of
// close x volume and of volume over 4 and 13 bars (double) and of the close over 26 bars (float,
// its subtraction and addition rounded separately) are carried from bar 1, the three smoothings
// from bar 13, one bar at a time as the definitions carry them.
//
// From bar 13 the bars go two at a time: the sums step bar by bar, the averages and raw gaps of
// both bars are formed side by side in vector lanes (every lane operation is the scalar one), then
// the smoothings step bar by bar, that of VwmaExcursion13 and VwmaGap4x13 in the two lanes of one
// vector. Multiplying by 2 (or 1) before dividing by 13 (or 6, or 3) gives exactly the quotient by
// 6.5 (or 3): doubling a double is exact, so one rounding of the same real quotient remains.
void ComputeRunningComponents(const PriceSeries& loaded, int from, int to,
                              TradingIndexComponents& c) {
  const Series& close = loaded.AdjClose;
  const VolumeSeries& volume = loaded.Volume;
  std::array<double, kSeriesSlots> turnovers;
  for (int i = 1; i <= to; ++i) turnovers[i] = static_cast<double>(close[i]) * volume[i];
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
    if (i >= kMaGap26FirstBar && i >= from) {
      c.MaGap26[i] = PercentGap(close[i], ToFloat(static_cast<double>(sum26) / 26));
    }
  };
  for (int i = 1; i < kVwmaExcursion13FirstBar && i <= to; ++i) add_bar(i);

  const DoublePair zero = {0.0, 0.0};
  const DoublePair hundred = {100.0, 100.0};
  const DoublePair smoothing_divisor = {6.5, 3.0};
  DoublePair smoothed = zero;  // VwmaExcursion13, VwmaGap4x13, as floats
  float turnover_gap = 0.0f;
  float raw_excursion = 0.0f;  // X(i - 1) of the excursion; X(12) is 0
  const auto percent_gap = [&](DoublePair a, DoublePair b) {
    return b != zero ? lanes::RoundToFloat((a - b) / b * hundred) : zero;
  };
  for (int i = kVwmaExcursion13FirstBar; i <= to; i += 2) {
    const bool pair = i < to;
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
      if (j == kVwmaExcursion13FirstBar) {
        smoothed = raw_pair;
        turnover_gap = raw_turnover;
      } else {
        smoothed = lanes::RoundToFloat((raw_pair - smoothed) / smoothing_divisor + smoothed);
        turnover_gap =
            ToFloat((raw_turnover - static_cast<double>(turnover_gap)) / 3 + turnover_gap);
      }
      if (j >= from) {
        c.VwmaExcursion13[j] = static_cast<float>(smoothed[0]);
        c.TurnoverGap4x13[j] = turnover_gap;
        c.VwmaGap4x13[j] = static_cast<float>(smoothed[1]);
      }
    }
  }
}

// RSI of the 14 changes into each bar, the sums in double.
void ComputeRsi14(const Series& close, Bars bars, Series& out) {
  constexpr int kChanges = 14;
  for (int i = bars.first; i <= bars.last; ++i) {
    double rises = 0.0, falls = 0.0;
#pragma GCC unroll 14
    for (int j = i - kChanges + 1; j <= i; ++j) {
      const double change = static_cast<double>(close[j]) - close[j - 1];
      // Adding a 0 to a sum changes nothing.
      rises += change > 0.0 ? change : 0.0;
      falls += change < 0.0 ? -change : 0.0;
    }
    double up = rises / kChanges;
    const double down = falls / kChanges;
    up = up == 0.0 ? 0.000001 : up;
    out[i] = ToFloat(100.0 / (down / up + 1.0));
  }
}

// Share of rising closes over 12 changes; an unchanged close right after a rise counts once.
void ComputePsychLine12(const Series& close, Bars bars, Series& out) {
  constexpr int kChanges = 12;
  for (int i = bars.first; i <= bars.last; ++i) {
    int32_t count = 0, after_rise = 0;
#pragma GCC unroll 12
    for (int j = i - kChanges + 1; j <= i; ++j) {
      const int32_t rise = close[j - 1] < close[j];
      const int32_t fall = close[j - 1] > close[j];
      const int32_t same = close[j - 1] == close[j];
      after_rise = (after_rise | rise) & (1 - fall);
      const int32_t repeat = after_rise & same;
      count += rise + repeat;
      after_rise ^= repeat;
    }
    out[i] = ToFloat(static_cast<double>(count) / kChanges * 100.0);
  }
}

// Distance of the close down from the high of the 29 bars before it, as a percent of their range,
// in single precision throughout. The highs and lows are scanned one offset at a time for all
// bars at once; each bar still sees its 29 bars oldest first.
void ComputePercentR30(const PriceSeries& s, Bars bars, Series& out) {
  constexpr int kRange = 29;
  if (bars.first > bars.last) return;
  Series highest, lowest;
  for (int i = bars.first; i <= bars.last; ++i) highest[i] = s.AdjHigh[i - kRange];
  for (int k = 1; k < kRange; ++k) {
    for (int i = bars.first; i <= bars.last; ++i) {
      const float high = s.AdjHigh[i - kRange + k];
      highest[i] = high > highest[i] ? high : highest[i];
    }
  }
  for (int i = bars.first; i <= bars.last; ++i) lowest[i] = highest[i];
  for (int k = 0; k < kRange; ++k) {
    for (int i = bars.first; i <= bars.last; ++i) {
      const float low = s.AdjLow[i - kRange + k];
      lowest[i] = low < lowest[i] ? low : lowest[i];
    }
  }
  for (int i = bars.first; i <= bars.last; ++i) {
    const float range = highest[i] - lowest[i];
    const float fall = highest[i] - s.AdjClose[i];
    const float ratio = fall / range;
    out[i] = range == 0.0f ? 0.0f : ratio * 100.0f;
  }
}

// Rank correlation of the last nine closes with time. A close's rank is 1 plus the number of
// strictly lower closes in the window; the result is formed in single precision.
void ComputeRci9(const Series& close, Bars bars, Series& out) {
  constexpr int kBars = 9;
  for (int i = bars.first; i <= bars.last; ++i) {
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
    out[i] = correlation * 100.0f;
  }
}

// Volume of rising bars minus volume of the others over six bars, as a percent of the total.
void ComputeVolumeBalance6(const PriceSeries& s, Bars bars, Series& out) {
  constexpr int kBars = 6;
  for (int i = bars.first; i <= bars.last; ++i) {
    double up = 0.0, down = 0.0, total = 0.0;
    for (int j = i - kBars + 1; j <= i; ++j) {
      const double volume = s.Volume[j];
      const bool rising = s.AdjOpen[j] < s.AdjClose[j];
      // Adding 0 leaves a sum unchanged.
      up += rising ? volume : 0.0;
      down += rising ? 0.0 : volume;
      total += volume;
    }
    out[i] = total == 0.0 ? 0.0f : ToFloat((up - down) / total * 100.0);
  }
}

}  // namespace

void ComputeTradingIndexComponents(const PriceSeries& loaded, TradingIndexComponents& c,
                                   BarRange range) {
  const int from = std::max(range.from, 1);
  const int to = std::min(range.to, LastWrittenBar(loaded));
  if (from > to) return;
  const Series& close = loaded.AdjClose;
  ComputeRunningComponents(loaded, from, to, c);
  ComputeRsi14(close, Within(kRsi14FirstBar, from, to), c.Rsi14);
  ComputePsychLine12(close, Within(kPsychLine12FirstBar, from, to), c.PsychLine12);
  ComputePercentR30(loaded, Within(kPercentR30FirstBar, from, to), c.PercentR30);
  ComputeRci9(close, Within(kRci9FirstBar, from, to), c.Rci9);
  ComputeVolumeBalance6(loaded, Within(kVolumeBalance6FirstBar, from, to), c.VolumeBalance6);
}

}  // namespace korvane
