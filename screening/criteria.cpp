#include "screening/criteria.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "indicators/bands.h"
#include "indicators/moving_average.h"
#include "indicators/oscillators.h"

namespace korvane {
namespace {

// The work series of one evaluation. The two average series and the middle line are shared by
// several criteria: a bar one criterion does not write keeps what an earlier criterion of the same
// evaluation left there.
struct CriteriaWork {
  Series typical{};
  Series average1{};  // criterion 1's average, the short average of criteria 2 and 3
  Series average2{};  // the long average of criteria 2 and 3
  Series volume_ratio{};
  Series rsi{}, rci{}, tovin{};
  Series percent_d{}, slow_d{};
  Series middle{};  // Bollinger middle line, criteria 6 and 5
  Series upper3{}, upper2{}, upper1{};
};

// x crosses y upwards (x(t) >= y(t) after x(t - 1) < y(t - 1)) or downwards (x(t) <= y(t) after
// x(t - 1) > y(t - 1)).
bool Crosses(float x_now, float x_before, float y_now, float y_before, bool upwards) {
  if (upwards) return x_now >= y_now && x_before < y_before;
  return x_now <= y_now && x_before > y_before;
}

// Criterion 6's test: the close between the +2 and +3 sigma bands, the middle line rising on each
// of bars t - 4 to t (read from t - 5).
bool BetweenBandsRising(float close, float upper3, float upper2, const Series& middle, int t) {
  int rises = 0;
  for (int j = t - 4; j <= t; ++j) {
    if (middle[j - 1] < middle[j]) ++rises;
  }
  return close < upper3 && close >= upper2 && rises >= 5;
}

// Criterion 5's test: a bearish bar that fell below the +1 sigma band (chkBoll 0) or lies between
// it and the middle line (chkBoll 1). Passes without a test when neither is ticked.
bool BearishAtBand(const PriceSeries& s, int t, float upper1_now, float upper1_before,
                   float middle_now, const CriteriaSwitches& sw) {
  const Series& c = s.AdjClose;
  const bool bearish = s.AdjOpen[t] > c[t];
  bool pass = true;
  if (sw.band_fell_below_one_sigma) {
    if (c[t] < upper1_now && c[t - 1] >= upper1_before && bearish) return true;
    pass = false;
  }
  if (sw.band_between_one_sigma_and_middle) pass = c[t] < upper1_now && c[t] >= middle_now && bearish;
  return pass;
}

// Criterion 1: the close crosses its average upwards (optma 0) or downwards (optma 1) at t.
bool PriceCrossesAverage(const PriceSeries& s, int t, float n, CrossDirection direction,
                         CriteriaWork& w) {
  ComputeMovingAverage(n, w.average1, s.AdjClose);
  const Series& c = s.AdjClose;
  const Series& avg = w.average1;
  return Crosses(c[t], c[t - 1], avg[t], avg[t - 1], direction == CrossDirection::kUpward);
}

// Criteria 2 and 3: the short average crosses the long one upwards or downwards at t.
bool AveragesCross(const PriceSeries& s, int t, float short_n, float long_n, bool upwards,
                   CriteriaWork& w) {
  ComputeMovingAverage(short_n, w.average1, s.AdjClose);
  ComputeMovingAverage(long_n, w.average2, s.AdjClose);
  const Series& a = w.average1;
  const Series& b = w.average2;
  return Crosses(a[t], a[t - 1], b[t], b[t - 1], upwards);
}

// Criterion 6: the close between the +2 and +3 sigma bands, the middle line rising on all of the
// last five bars.
bool BetweenTwoAndThreeSigma(const PriceSeries& s, int t, CriteriaWork& w) {
  ComputeBollingerBands(s, 25, 25, 3, w.upper3, w.typical, w.middle);
  ComputeBollingerBands(s, 25, 25, 2, w.upper2, w.typical, w.middle);
  return BetweenBandsRising(s.AdjClose[t], w.upper3[t], w.upper2[t], w.middle, t);
}

// Criterion 8: the close above every high from the first bar of the year up to the bar before t.
bool NewYearHigh(const PriceSeries& s, int t, float year_start_bar) {
  const int first = std::clamp(RoundHalfEven(year_start_bar), 0, kBarCount);
  float high = s.AdjHigh[first];
  for (int i = first + 1; i <= t - 1; ++i) {
    if (s.AdjHigh[i] > high) high = s.AdjHigh[i];
  }
  return high < s.AdjClose[t];
}

// Criterion 9's test: %D within P14..P15, then %D crossing its slow line upwards (GC) or
// downwards (DC).
bool StochasticsTest(const Series& d, const Series& slow, int t, const CriteriaParams& p,
                     CrossDirection direction) {
  if (!p.dip.percent_d.Contains(d[t])) return false;
  return Crosses(d[t], d[t - 1], slow[t], slow[t - 1], direction == CrossDirection::kUpward);
}

// Criterion 9.
bool StochasticsCheck(const PriceSeries& s, int t, const CriteriaParams& p, CrossDirection optSTC,
                      CriteriaWork& w) {
  ComputeStochastics(s, p.dip.range_period, p.dip.percent_d_period, p.dip.slow_period, w.percent_d,
                     w.slow_d);
  return StochasticsTest(w.percent_d, w.slow_d, t, p, optSTC);
}

// Criterion 5: a bearish bar at the +1 sigma band.
bool BearishAtOneSigma(const PriceSeries& s, int t, const CriteriaSwitches& sw, CriteriaWork& w) {
  ComputeBollingerBands(s, 25, 25, 1, w.upper1, w.typical, w.middle);
  return BearishAtBand(s, t, w.upper1[t], w.upper1[t - 1], w.middle[t], sw);
}

}  // namespace

bool EvaluateCriteria(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                      float year_start_bar, const CriteriaSwitches& switches) {
  const int t = screen_bar;
  if (t < 5 || t > kBarCount) return false;
  const CriteriaParams& p = params;
  const auto ken = [&switches](int n) { return switches.Ticked(static_cast<Criterion>(n)); };

  CriteriaWork w;
  const int last = std::clamp(daily.last_bar(), 0, kBarCount);
  for (int j = 1; j <= last; ++j) {
    const double sum = static_cast<double>(daily.AdjHigh[j]) + daily.AdjLow[j] + daily.AdjClose[j];
    w.typical[j] = ToFloat(sum / 3);
  }

  if (ken(1)) {
    if (!IsUsablePeriod(p.price_cross_period) ||
        !PriceCrossesAverage(daily, t, p.price_cross_period, switches.price_cross, w)) {
      return false;
    }
  }
  if (ken(2)) {
    const AveragePair& a = p.golden_cross;
    if (!IsUsablePeriod(a.short_period) || !IsUsablePeriod(a.long_period) ||
        !AveragesCross(daily, t, a.short_period, a.long_period, /*upwards=*/true, w)) {
      return false;
    }
  }
  if (ken(3)) {
    const AveragePair& a = p.dead_cross;
    if (!IsUsablePeriod(a.short_period) || !IsUsablePeriod(a.long_period) ||
        !AveragesCross(daily, t, a.short_period, a.long_period, /*upwards=*/false, w)) {
      return false;
    }
  }
  if (ken(4)) {
    if (!IsUsablePeriod(p.volume.period)) return false;
    ComputeVolumeRatio(daily, p.volume.period, w.volume_ratio);
    if (!(w.volume_ratio[t] >= p.volume.multiple)) return false;
  }
  if (ken(6) && !BetweenTwoAndThreeSigma(daily, t, w)) return false;
  if (ken(7)) {
    ComputeRsi(daily, 15, 14, w.rsi, daily.AdjClose);
    ComputeRci(daily, 9, w.rci, 9, daily.AdjClose);
    ComputeTovinLine(w.rsi, w.rci, t, w.tovin);
    if (!p.tovin.Contains(w.tovin[t])) return false;
  }
  if (ken(8) && !NewYearHigh(daily, t, year_start_bar)) return false;
  if (ken(9)) {
    if (!IsUsablePeriod(p.dip.range_period) || !IsUsablePeriod(p.dip.percent_d_period) ||
        !IsUsablePeriod(p.dip.slow_period) ||
        !StochasticsCheck(daily, t, p, switches.dip_cross, w)) {
      return false;
    }
  }
  if (ken(5) && !BearishAtOneSigma(daily, t, switches, w)) return false;
  return true;
}

bool EvaluateCriteriaAtBar(const PriceSeries& daily, int t, const CriteriaParams& p,
                           float year_start_bar, const CriteriaSwitches& switches) {
  if (t < 5 || t > kBarCount) return false;
  const auto ken = [&switches](int n) { return switches.Ticked(static_cast<Criterion>(n)); };
  const Series& close = daily.AdjClose;

  // The shared average series: only bars t - 1 and t are read, so only they start at zero, and
  // each average writes its bars up to t. A bar one average does not write keeps what an earlier
  // criterion left there, as in the full computation.
  Series average1, average2;
  average1[t - 1] = average1[t] = average2[t - 1] = average2[t] = 0;

  if (ken(1)) {
    if (!IsUsablePeriod(p.price_cross_period)) return false;
    ComputeMovingAverageBars(p.price_cross_period, average1, close, t - 1, t);
    if (!Crosses(close[t], close[t - 1], average1[t], average1[t - 1],
                 switches.price_cross == CrossDirection::kUpward)) {
      return false;
    }
  }
  for (const auto& [box, pair, upwards] :
       {std::tuple{2, p.golden_cross, true}, std::tuple{3, p.dead_cross, false}}) {
    if (!ken(box)) continue;
    if (!IsUsablePeriod(pair.short_period) || !IsUsablePeriod(pair.long_period)) return false;
    ComputeMovingAverageBars(pair.short_period, average1, pair.long_period, average2, close, t - 1,
                             t);
    if (!Crosses(average1[t], average1[t - 1], average2[t], average2[t - 1], upwards)) {
      return false;
    }
  }
  if (ken(4)) {
    if (!IsUsablePeriod(p.volume.period)) return false;
    float ratio = 0;
    ComputeVolumeRatioAt(daily, p.volume.period, t, ratio);
    if (!(ratio >= p.volume.multiple)) return false;
  }

  // The typical price and its 25-bar middle line, bars t - 5 to t, for criteria 6 and 5 (both
  // write the same middle line).
  Series typical, middle;
  if (ken(6) || ken(5)) {
    const int last = std::clamp(daily.last_bar(), 0, kBarCount);
    for (int j = 1; j <= t; ++j) {
      const double sum =
          static_cast<double>(daily.AdjHigh[j]) + daily.AdjLow[j] + daily.AdjClose[j];
      typical[j] = j <= last ? ToFloat(sum / 3) : 0.0f;
    }
    for (int j = t - 5; j <= t; ++j) middle[j] = 0;
    ComputeMovingAverageBars(25, middle, typical, t - 5, t);
  }
  if (ken(6)) {
    float upper3 = 0, upper2 = 0;
    ComputeBollingerUpperAt(daily, 25, 25, 3, typical, middle, t, upper3);
    ComputeBollingerUpperAt(daily, 25, 25, 2, typical, middle, t, upper2);
    if (!BetweenBandsRising(close[t], upper3, upper2, middle, t)) return false;
  }
  if (ken(7)) {
    float rsi = 0, rci = 0;
    ComputeRsiAt(daily, 15, 14, close, t, rsi);
    ComputeRciAt(daily, 9, 9, close, t, rci);
    const float line = TovinLineValue(rsi, rci);
    if (!p.tovin.Contains(line)) return false;
  }
  if (ken(8) && !NewYearHigh(daily, t, year_start_bar)) return false;
  if (ken(9)) {
    const DipCheckParams& dip = p.dip;
    if (!IsUsablePeriod(dip.range_period) || !IsUsablePeriod(dip.percent_d_period) ||
        !IsUsablePeriod(dip.slow_period)) {
      return false;
    }
    Series percent_d, slow_d;
    percent_d[t - 1] = percent_d[t] = slow_d[t - 1] = slow_d[t] = 0;
    ComputeStochasticsBars(daily, dip.range_period, dip.percent_d_period, dip.slow_period, t - 1, t,
                           percent_d, slow_d);
    if (!StochasticsTest(percent_d, slow_d, t, p, switches.dip_cross)) return false;
  }
  if (ken(5)) {
    float upper1_now = 0, upper1_before = 0;
    ComputeBollingerUpperAt(daily, 25, 25, 1, typical, middle, t, upper1_now);
    ComputeBollingerUpperAt(daily, 25, 25, 1, typical, middle, t - 1, upper1_before);
    if (!BearishAtBand(daily, t, upper1_now, upper1_before, middle[t], switches)) return false;
  }
  return true;
}

}  // namespace korvane
