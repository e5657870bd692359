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
  if (sw.chkBoll[0]) {
    if (c[t] < upper1_now && c[t - 1] >= upper1_before && bearish) return true;
    pass = false;
  }
  if (sw.chkBoll[1]) pass = c[t] < upper1_now && c[t] >= middle_now && bearish;
  return pass;
}

// Criterion 1: the close crosses its average upwards (optma 0) or downwards (optma 1) at t.
bool PriceCrossesAverage(const PriceSeries& s, int t, float n, int optma, CriteriaWork& w) {
  ComputeMovingAverage(n, w.average1, s.AdjClose);
  const Series& c = s.AdjClose;
  const Series& avg = w.average1;
  return Crosses(c[t], c[t - 1], avg[t], avg[t - 1], optma != 1);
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
                     int optSTC) {
  if (!(d[t] >= p[14] && d[t] <= p[15])) return false;
  return Crosses(d[t], d[t - 1], slow[t], slow[t - 1], optSTC != 1);
}

// Criterion 9.
bool StochasticsCheck(const PriceSeries& s, int t, const CriteriaParams& p, int optSTC,
                      CriteriaWork& w) {
  ComputeStochastics(s, p[11], p[12], p[13], w.percent_d, w.slow_d);
  return StochasticsTest(w.percent_d, w.slow_d, t, p, optSTC);
}

// Criterion 5: a bearish bar at the +1 sigma band.
bool BearishAtOneSigma(const PriceSeries& s, int t, const CriteriaSwitches& sw, CriteriaWork& w) {
  ComputeBollingerBands(s, 25, 25, 1, w.upper1, w.typical, w.middle);
  return BearishAtBand(s, t, w.upper1[t], w.upper1[t - 1], w.middle[t], sw);
}

}  // namespace

CriteriaSwitches CriteriaSwitches::Of(const ScreeningSettings& settings) {
  CriteriaSwitches switches;
  for (size_t n = 0; n < switches.chkKen.size(); ++n) switches.chkKen[n] = settings.chkKen[n] != 0;
  for (size_t n = 0; n < switches.chkBoll.size(); ++n) {
    switches.chkBoll[n] = settings.chkBoll[n] != 0;
  }
  switches.optma = settings.optma;
  switches.optSTC = settings.optSTC;
  return switches;
}

bool IsUsablePeriod(float value) {
  return value >= 1 && value <= kBarCount && std::floor(value) == value;
}

bool EvaluateCriteria(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                      float year_start_bar, const CriteriaSwitches& switches) {
  const int t = screen_bar;
  if (t < 5 || t > kBarCount) return false;
  const CriteriaParams& p = params;
  const auto& ken = switches.chkKen;

  CriteriaWork w;
  const int last = std::clamp(daily.last_bar(), 0, kBarCount);
  for (int j = 1; j <= last; ++j) {
    const double sum = static_cast<double>(daily.AdjHigh[j]) + daily.AdjLow[j] + daily.AdjClose[j];
    w.typical[j] = ToFloat(sum / 3);
  }

  if (ken[1]) {
    if (!IsUsablePeriod(p[2]) || !PriceCrossesAverage(daily, t, p[2], switches.optma, w)) {
      return false;
    }
  }
  if (ken[2]) {
    if (!IsUsablePeriod(p[3]) || !IsUsablePeriod(p[4]) ||
        !AveragesCross(daily, t, p[3], p[4], /*upwards=*/true, w)) {
      return false;
    }
  }
  if (ken[3]) {
    if (!IsUsablePeriod(p[9]) || !IsUsablePeriod(p[10]) ||
        !AveragesCross(daily, t, p[9], p[10], /*upwards=*/false, w)) {
      return false;
    }
  }
  if (ken[4]) {
    if (!IsUsablePeriod(p[5])) return false;
    ComputeVolumeRatio(daily, p[5], w.volume_ratio);
    if (!(w.volume_ratio[t] >= p[6])) return false;
  }
  if (ken[6] && !BetweenTwoAndThreeSigma(daily, t, w)) return false;
  if (ken[7]) {
    ComputeRsi(daily, 15, 14, w.rsi, daily.AdjClose);
    ComputeRci(daily, 9, w.rci, 9, daily.AdjClose);
    ComputeTovinLine(w.rsi, w.rci, t, w.tovin);
    if (!(w.tovin[t] >= p[7] && w.tovin[t] <= p[8])) return false;
  }
  if (ken[8] && !NewYearHigh(daily, t, year_start_bar)) return false;
  if (ken[9]) {
    if (!IsUsablePeriod(p[11]) || !IsUsablePeriod(p[12]) || !IsUsablePeriod(p[13]) ||
        !StochasticsCheck(daily, t, p, switches.optSTC, w)) {
      return false;
    }
  }
  if (ken[5] && !BearishAtOneSigma(daily, t, switches, w)) return false;
  return true;
}

bool EvaluateCriteriaAtBar(const PriceSeries& daily, int t, const CriteriaParams& p,
                           float year_start_bar, const CriteriaSwitches& switches) {
  if (t < 5 || t > kBarCount) return false;
  const auto& ken = switches.chkKen;
  const Series& close = daily.AdjClose;

  // The shared average series: only bars t - 1 and t are read, so only they start at zero, and
  // each average writes its bars up to t. A bar one average does not write keeps what an earlier
  // criterion left there, as in the full computation.
  Series average1, average2;
  average1[t - 1] = average1[t] = average2[t - 1] = average2[t] = 0;

  if (ken[1]) {
    if (!IsUsablePeriod(p[2])) return false;
    ComputeMovingAverageBars(p[2], average1, close, t - 1, t);
    if (!Crosses(close[t], close[t - 1], average1[t], average1[t - 1], switches.optma != 1)) {
      return false;
    }
  }
  for (const auto& [box, short_box, long_box, upwards] :
       {std::tuple{2, 3, 4, true}, std::tuple{3, 9, 10, false}}) {
    if (!ken[box]) continue;
    if (!IsUsablePeriod(p[short_box]) || !IsUsablePeriod(p[long_box])) return false;
    ComputeMovingAverageBars(p[short_box], average1, p[long_box], average2, close, t - 1, t);
    if (!Crosses(average1[t], average1[t - 1], average2[t], average2[t - 1], upwards)) {
      return false;
    }
  }
  if (ken[4]) {
    if (!IsUsablePeriod(p[5])) return false;
    float ratio = 0;
    ComputeVolumeRatioAt(daily, p[5], t, ratio);
    if (!(ratio >= p[6])) return false;
  }

  // The typical price and its 25-bar middle line, bars t - 5 to t, for criteria 6 and 5 (both
  // write the same middle line).
  Series typical, middle;
  if (ken[6] || ken[5]) {
    const int last = std::clamp(daily.last_bar(), 0, kBarCount);
    for (int j = 1; j <= t; ++j) {
      const double sum =
          static_cast<double>(daily.AdjHigh[j]) + daily.AdjLow[j] + daily.AdjClose[j];
      typical[j] = j <= last ? ToFloat(sum / 3) : 0.0f;
    }
    for (int j = t - 5; j <= t; ++j) middle[j] = 0;
    ComputeMovingAverageBars(25, middle, typical, t - 5, t);
  }
  if (ken[6]) {
    float upper3 = 0, upper2 = 0;
    ComputeBollingerUpperAt(daily, 25, 25, 3, typical, middle, t, upper3);
    ComputeBollingerUpperAt(daily, 25, 25, 2, typical, middle, t, upper2);
    if (!BetweenBandsRising(close[t], upper3, upper2, middle, t)) return false;
  }
  if (ken[7]) {
    float rsi = 0, rci = 0;
    ComputeRsiAt(daily, 15, 14, close, t, rsi);
    ComputeRciAt(daily, 9, 9, close, t, rci);
    const float line = TovinLineValue(rsi, rci);
    if (!(line >= p[7] && line <= p[8])) return false;
  }
  if (ken[8] && !NewYearHigh(daily, t, year_start_bar)) return false;
  if (ken[9]) {
    if (!IsUsablePeriod(p[11]) || !IsUsablePeriod(p[12]) || !IsUsablePeriod(p[13])) return false;
    Series percent_d, slow_d;
    percent_d[t - 1] = percent_d[t] = slow_d[t - 1] = slow_d[t] = 0;
    ComputeStochasticsBars(daily, p[11], p[12], p[13], t - 1, t, percent_d, slow_d);
    if (!StochasticsTest(percent_d, slow_d, t, p, switches.optSTC)) return false;
  }
  if (ken[5]) {
    float upper1_now = 0, upper1_before = 0;
    ComputeBollingerUpperAt(daily, 25, 25, 1, typical, middle, t, upper1_now);
    ComputeBollingerUpperAt(daily, 25, 25, 1, typical, middle, t - 1, upper1_before);
    if (!BearishAtBand(daily, t, upper1_now, upper1_before, middle[t], switches)) return false;
  }
  return true;
}

}  // namespace korvane
