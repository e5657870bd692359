#include "reference/trading_index.h"

#include "indicators/written_bars.h"
#include "tradingindex/score_ladder.h"

namespace korvane::reference {

namespace {

// Percent gap of a from b, formed in double and rounded once; 0 when b is 0.
float PercentGap(float a, float b) {
  if (b == 0) return 0;
  return ToFloat((static_cast<double>(a) - b) / b * 100.0);
}

// From bar n: the VWMA P / Q (0 when Q is 0) and the average turnover P / n, P and Q the n-bar
// sums of close x volume and of volume, carried from bar 1 in double as (sum - oldest) + newest.
void VolumeAverages(const PriceSeries& s, int n, Series& vwma, Series& turnover) {
  double p = 0, q = 0;
  for (int i = 1; i <= LastWrittenBar(s); ++i) {
    const double term = static_cast<double>(s.AdjClose[i]) * s.Volume[i];
    if (i <= n) {
      p = p + term;
      q = q + s.Volume[i];
    } else {
      p = (p - static_cast<double>(s.AdjClose[i - n]) * s.Volume[i - n]) + term;
      q = (q - s.Volume[i - n]) + s.Volume[i];
    }
    if (i >= n) {
      vwma[i] = q == 0 ? 0.0f : ToFloat(p / q);
      turnover[i] = ToFloat(p / n);
    }
  }
}

// S(13) = X(13), then S(i) = (X(i) - S(i - 1)) * a / b + S(i - 1), in double and rounded.
void Smooth(const Series& raw, int a, int b, const BarSpan& bars, Series& out) {
  float s = 0;
  for (int i = bars.first; i <= bars.last; ++i) {
    s = i == bars.first ? raw[i] : ToFloat((raw[i] - static_cast<double>(s)) * a / b + s);
    out[i] = s;
  }
}

// The score of `value`: how many thresholds a falling ladder has at or above it, or a rising
// ladder strictly below it.
float Score(const ScoreLadder& ladder, float value) {
  int band = 0;
  for (int k = 0; k < ladder.count; ++k) {
    const float threshold = ladder.threshold(k);
    if (ladder.rising ? value > threshold : value <= threshold) ++band;
  }
  return ladder.score(band);
}

}  // namespace

void ComputeRsi14(const PriceSeries& loaded, Series& out) {
  const Series& close = loaded.AdjClose;
  const BarSpan bars = ComponentBars(loaded, kRsi14FirstBar);
  for (int i = bars.first; i <= bars.last; ++i) {
    // The 14 changes into bar i, summed in double; one rounding at the end.
    double rises = 0, falls = 0;
    for (int j = i - 13; j <= i; ++j) {
      const double change = static_cast<double>(close[j]) - close[j - 1];
      if (change > 0) rises += change;
      if (change < 0) falls -= change;
    }
    double up = rises / 14;
    if (up == 0) up = 0.000001;
    out[i] = ToFloat(100.0 / (falls / 14 / up + 1.0));
  }
}

void ComputePsychLine12(const PriceSeries& loaded, Series& out) {
  const Series& close = loaded.AdjClose;
  const BarSpan bars = ComponentBars(loaded, kPsychLine12FirstBar);
  for (int i = bars.first; i <= bars.last; ++i) {
    // Rises among the 12 changes into bar i; an unchanged close right after a rise counts once.
    int count = 0;
    bool after_rise = false;
    for (int j = i - 11; j <= i; ++j) {
      if (close[j - 1] < close[j]) ++count, after_rise = true;
      if (close[j - 1] > close[j]) after_rise = false;
      if (after_rise && close[j - 1] == close[j]) ++count, after_rise = false;
    }
    out[i] = ToFloat(count / 12.0 * 100.0);
  }
}

void ComputeVwmaExcursion13(const PriceSeries& loaded, Series& out) {
  const BarSpan bars = ComponentBars(loaded, kVwmaExcursion13FirstBar);
  Series vwma{}, turnover{}, raw{};
  VolumeAverages(loaded, 13, vwma, turnover);
  // The high's gap from the VWMA when the close is above it, else the low's; a zero close
  // repeats the bar before (0 before bar 13).
  for (int i = bars.first; i <= bars.last; ++i) {
    const float close = loaded.AdjClose[i];
    if (close == 0) {
      raw[i] = raw[i - 1];
    } else {
      raw[i] = PercentGap(vwma[i] < close ? loaded.AdjHigh[i] : loaded.AdjLow[i], vwma[i]);
    }
  }
  Smooth(raw, 2, 13, bars, out);
}

void ComputeTurnoverGap4x13(const PriceSeries& loaded, Series& out) {
  const BarSpan bars = ComponentBars(loaded, kTurnoverGap4x13FirstBar);
  Series vwma4{}, turnover4{}, vwma13{}, turnover13{}, raw{};
  VolumeAverages(loaded, 4, vwma4, turnover4);
  VolumeAverages(loaded, 13, vwma13, turnover13);
  for (int i = bars.first; i <= bars.last; ++i) raw[i] = PercentGap(turnover4[i], turnover13[i]);
  Smooth(raw, 1, 3, bars, out);
}

void ComputeVwmaGap4x13(const PriceSeries& loaded, Series& out) {
  const BarSpan bars = ComponentBars(loaded, kVwmaGap4x13FirstBar);
  Series vwma4{}, turnover4{}, vwma13{}, turnover13{}, raw{};
  VolumeAverages(loaded, 4, vwma4, turnover4);
  VolumeAverages(loaded, 13, vwma13, turnover13);
  for (int i = bars.first; i <= bars.last; ++i) raw[i] = PercentGap(vwma4[i], vwma13[i]);
  Smooth(raw, 2, 6, bars, out);
}

void ComputePercentR30(const PriceSeries& loaded, Series& out) {
  const BarSpan bars = ComponentBars(loaded, kPercentR30FirstBar);
  for (int i = bars.first; i <= bars.last; ++i) {
    // The 29 bars before bar i, in single precision; the lowest low starts from the highest high.
    float high = loaded.AdjHigh[i - 29];
    for (int j = i - 28; j < i; ++j) {
      if (loaded.AdjHigh[j] > high) high = loaded.AdjHigh[j];
    }
    float low = high;
    for (int j = i - 29; j < i; ++j) {
      if (loaded.AdjLow[j] < low) low = loaded.AdjLow[j];
    }
    const float range = high - low;
    out[i] = range == 0 ? 0.0f : (high - loaded.AdjClose[i]) / range * 100.0f;
  }
}

void ComputeMaGap26(const PriceSeries& loaded, Series& out) {
  const Series& close = loaded.AdjClose;
  const BarSpan bars = ComponentBars(loaded, kMaGap26FirstBar);
  // A float sum carried from bar 1; taking off the oldest close and adding the newest are each
  // rounded.
  float sum = 0;
  for (int i = 1; i <= bars.last; ++i) {
    if (i > 26) sum = sum - close[i - 26];
    sum = sum + close[i];
    if (i >= bars.first) out[i] = PercentGap(close[i], ToFloat(static_cast<double>(sum) / 26));
  }
}

void ComputeRci9(const PriceSeries& loaded, Series& out) {
  const Series& close = loaded.AdjClose;
  const BarSpan bars = ComponentBars(loaded, kRci9FirstBar);
  for (int i = bars.first; i <= bars.last; ++i) {
    // Position p of the nine bars against rank 1 + the number of strictly lower closes.
    int d = 0;
    for (int p = 1; p <= 9; ++p) {
      int rank = 1;
      for (int q = 1; q <= 9; ++q) {
        if (close[i - 9 + q] < close[i - 9 + p]) ++rank;
      }
      d += (p - rank) * (p - rank);
    }
    out[i] = (1.0f - static_cast<float>(6 * d) / 720.0f) * 100.0f;
  }
}

void ComputeVolumeBalance6(const PriceSeries& loaded, Series& out) {
  const BarSpan bars = ComponentBars(loaded, kVolumeBalance6FirstBar);
  for (int i = bars.first; i <= bars.last; ++i) {
    // Volume of the six bars closing above their open, less that of the others, over all of it.
    double up = 0, down = 0, total = 0;
    for (int j = i - 5; j <= i; ++j) {
      if (loaded.AdjOpen[j] < loaded.AdjClose[j]) {
        up += loaded.Volume[j];
      } else {
        down += loaded.Volume[j];
      }
      total += loaded.Volume[j];
    }
    out[i] = total == 0 ? 0.0f : ToFloat((up - down) / total * 100.0);
  }
}

void ComputeTradingIndexComponents(const PriceSeries& loaded, TradingIndexComponents& components) {
  ComputeRsi14(loaded, components.Rsi14);
  ComputePsychLine12(loaded, components.PsychLine12);
  ComputeVwmaExcursion13(loaded, components.VwmaExcursion13);
  ComputeTurnoverGap4x13(loaded, components.TurnoverGap4x13);
  ComputeVwmaGap4x13(loaded, components.VwmaGap4x13);
  ComputePercentR30(loaded, components.PercentR30);
  ComputeMaGap26(loaded, components.MaGap26);
  ComputeRci9(loaded, components.Rci9);
  ComputeVolumeBalance6(loaded, components.VolumeBalance6);
}

void CombineComponentScores(Series& trading_index, const TradingIndexComponents& components,
                            int last_bar) {
  const Series* in_order[] = {
      &components.Rsi14,           &components.PsychLine12, &components.VwmaExcursion13,
      &components.TurnoverGap4x13, &components.VwmaGap4x13, &components.PercentR30,
      &components.MaGap26,         &components.Rci9,        &components.VolumeBalance6};
  const BarSpan bars = TradingIndexBars(last_bar);
  for (int i = bars.first; i <= bars.last; ++i) {
    // The nine scores added in double in component order; the mean and 100 minus it rounded.
    double sum = 0;
    for (int c = 0; c < 9; ++c) sum += Score(kTradingIndexLadders[c], (*in_order[c])[i]);
    const float mean = ToFloat(sum / 9.0);
    trading_index[i] = ToFloat(100.0 - mean);
  }
}

void ComputeTradingIndex(const PriceSeries& loaded, Series& trading_index) {
  // Qualified: the product routines of the same names are found through the argument types.
  TradingIndexComponents components;
  reference::ComputeTradingIndexComponents(loaded, components);
  reference::CombineComponentScores(trading_index, components, loaded.last_bar());
}

}  // namespace korvane::reference
