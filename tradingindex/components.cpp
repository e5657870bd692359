#include "tradingindex/components.h"

#include <algorithm>

#include "base/series.h"

namespace korvane {
namespace {

// The smoothed components start at this bar, the first with a 13-bar average.
constexpr int kSmoothingStart = 13;

// The intermediate series of one computation, all zero at the start.
struct WorkSeries {
  Series vwma13{}, vwma4{}, turnover4{}, turnover13{}, sma26{};
  Series raw_excursion{}, raw_turnover_gap{}, raw_vwma_gap{};
};

// Percent gap of a from b, stored in `out`; a zero b leaves `out` as it is.
void StorePercentGap(float a, float b, float& out) {
  if (b == 0.0f) return;
  out = ToFloat((static_cast<double>(a) - b) / b * 100.0);
}

// S(13) = X(13), S(i) = (X(i) - S(i - 1)) * a / b + S(i - 1), multiplied by a before the division.
void Smooth(const Series& raw, int a, int b, int last_bar, Series& out) {
  if (last_bar < kSmoothingStart) return;
  out[kSmoothingStart] = raw[kSmoothingStart];
  for (int i = kSmoothingStart + 1; i <= last_bar; ++i) {
    const double previous = out[i - 1];
    out[i] = ToFloat((raw[i] - previous) * a / b + previous);
  }
}

double Turnover(const PriceSeries& s, int j) { return static_cast<double>(s.AdjClose[j]) * s.Volume[j]; }

// Volume-weighted average close over n bars, bars n to last_bar, from running double sums.
void ComputeVwma(const PriceSeries& s, int n, int last_bar, Series& out) {
  if (last_bar < n) return;
  double p = 0.0, q = 0.0;
  for (int j = 1; j <= n; ++j) {
    p += Turnover(s, j);
    q += s.Volume[j];
  }
  if (q != 0.0) out[n] = ToFloat(p / q);
  for (int i = n + 1; i <= last_bar; ++i) {
    p = p - Turnover(s, i - n) + Turnover(s, i);
    q = q - s.Volume[i - n] + s.Volume[i];
    if (q != 0.0) out[i] = ToFloat(p / q);
  }
}

// Average turnover (close times volume) over n bars, bars n to last_bar, from a running double sum.
void ComputeTurnoverAverage(const PriceSeries& s, int n, int last_bar, Series& out) {
  if (last_bar < n) return;
  double sum = 0.0;
  for (int j = 1; j <= n; ++j) sum += Turnover(s, j);
  out[n] = ToFloat(sum / n);
  for (int i = n + 1; i <= last_bar; ++i) {
    sum = sum - Turnover(s, i - n) + Turnover(s, i);
    out[i] = ToFloat(sum / n);
  }
}

void ComputeRsi14(const Series& close, int last_bar, Series& out) {
  constexpr int kChanges = 14;
  for (int i = kChanges + 1; i <= last_bar; ++i) {
    double rises = 0.0, falls = 0.0;
    for (int j = i - kChanges + 1; j <= i; ++j) {
      const double change = static_cast<double>(close[j]) - close[j - 1];
      if (change > 0.0) {
        rises += change;
      } else if (change < 0.0) {
        falls -= change;
      }
    }
    double up = rises / kChanges;
    const double down = falls / kChanges;
    if (up == 0.0) up = 0.000001;
    out[i] = ToFloat(100.0 / (down / up + 1.0));
  }
}

// Share of rising closes over 12 changes; an unchanged close right after a rise counts once.
void ComputePsychLine12(const Series& close, int last_bar, Series& out) {
  constexpr int kChanges = 12;
  for (int i = kChanges + 1; i <= last_bar; ++i) {
    int count = 0;
    bool after_rise = false;
    for (int j = i - kChanges + 1; j <= i; ++j) {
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
    out[i] = ToFloat(static_cast<double>(count) / kChanges * 100.0);
  }
}

void ComputeVwmaExcursion13(const PriceSeries& s, int last_bar, WorkSeries& work, Series& out) {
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
  Smooth(raw, 2, 13, last_bar, out);
}

void ComputeTurnoverGap4x13(int last_bar, WorkSeries& work, Series& out) {
  for (int i = kSmoothingStart; i <= last_bar; ++i) {
    StorePercentGap(work.turnover4[i], work.turnover13[i], work.raw_turnover_gap[i]);
  }
  Smooth(work.raw_turnover_gap, 1, 3, last_bar, out);
}

void ComputeVwmaGap4x13(int last_bar, WorkSeries& work, Series& out) {
  for (int i = kSmoothingStart; i <= last_bar; ++i) {
    StorePercentGap(work.vwma4[i], work.vwma13[i], work.raw_vwma_gap[i]);
  }
  Smooth(work.raw_vwma_gap, 2, 6, last_bar, out);
}

// Distance of the close down from the high of the 29 bars before it, as a percent of their range,
// in single precision throughout.
void ComputePercentR30(const PriceSeries& s, int last_bar, Series& out) {
  constexpr int kRange = 29;
  for (int i = kRange + 2; i <= last_bar; ++i) {
    float highest = s.AdjHigh[i - kRange];
    for (int j = i - kRange; j < i; ++j) {
      if (s.AdjHigh[j] > highest) highest = s.AdjHigh[j];
    }
    float lowest = highest;
    for (int j = i - kRange; j < i; ++j) {
      if (s.AdjLow[j] < lowest) lowest = s.AdjLow[j];
    }
    const float range = highest - lowest;
    if (range == 0.0f) continue;
    const float fall = highest - s.AdjClose[i];
    const float ratio = fall / range;
    out[i] = ratio * 100.0f;
  }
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
  for (int i = kBars + 1; i <= last_bar; ++i) {
    const float* window = &close[i - kBars + 1];
    int d = 0;
    for (int p = 0; p < kBars; ++p) {
      int rank = 1;
      for (int q = 0; q < kBars; ++q) rank += window[q] < window[p];
      const int gap = p + 1 - rank;
      d += gap * gap;
    }
    const float share = static_cast<float>(6 * d) / 720.0f;
    const float correlation = 1.0f - share;
    out[i] = correlation * 100.0f;
  }
}

// Volume of rising bars minus volume of the others over six bars, as a percent of the total.
void ComputeVolumeBalance6(const PriceSeries& s, int last_bar, Series& out) {
  constexpr int kBars = 6;
  for (int i = kBars + 1; i <= last_bar; ++i) {
    double up = 0.0, down = 0.0, total = 0.0;
    for (int j = i - kBars + 1; j <= i; ++j) {
      const double volume = s.Volume[j];
      if (s.AdjOpen[j] < s.AdjClose[j]) {
        up += volume;
      } else {
        down += volume;
      }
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
  ComputeVwma(loaded, 13, last_bar, work.vwma13);
  ComputeVwma(loaded, 4, last_bar, work.vwma4);
  ComputeTurnoverAverage(loaded, 4, last_bar, work.turnover4);
  ComputeTurnoverAverage(loaded, 13, last_bar, work.turnover13);

  ComputeRsi14(loaded.AdjClose, last_bar, components.Rsi14);
  ComputePsychLine12(loaded.AdjClose, last_bar, components.PsychLine12);
  ComputeVwmaExcursion13(loaded, last_bar, work, components.VwmaExcursion13);
  ComputeTurnoverGap4x13(last_bar, work, components.TurnoverGap4x13);
  ComputeVwmaGap4x13(last_bar, work, components.VwmaGap4x13);
  ComputePercentR30(loaded, last_bar, components.PercentR30);
  ComputeMaGap26(loaded.AdjClose, last_bar, work, components.MaGap26);
  ComputeRci9(loaded.AdjClose, last_bar, components.Rci9);
  ComputeVolumeBalance6(loaded, last_bar, components.VolumeBalance6);
}

}  // namespace korvane
