#include "screening/criteria.h"

#include <algorithm>
#include <cmath>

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

// Criterion 1: the close crosses its average upwards (optma 0) or downwards (optma 1) at t.
bool PriceCrossesAverage(const PriceSeries& s, int t, float n, int optma, CriteriaWork& w) {
  ComputeMovingAverage(n, w.average1, s.AdjClose);
  const Series& c = s.AdjClose;
  const Series& avg = w.average1;
  if (optma == 1) return c[t] <= avg[t] && c[t - 1] > avg[t - 1];
  return c[t] >= avg[t] && c[t - 1] < avg[t - 1];
}

// Criteria 2 and 3: the short average crosses the long one upwards or downwards at t.
bool AveragesCross(const PriceSeries& s, int t, float short_n, float long_n, bool upwards,
                   CriteriaWork& w) {
  ComputeMovingAverage(short_n, w.average1, s.AdjClose);
  ComputeMovingAverage(long_n, w.average2, s.AdjClose);
  const Series& a = w.average1;
  const Series& b = w.average2;
  if (upwards) return a[t] >= b[t] && a[t - 1] < b[t - 1];
  return a[t] <= b[t] && a[t - 1] > b[t - 1];
}

// Criterion 6: the close between the +2 and +3 sigma bands, the middle line rising on all of the
// last five bars.
bool BetweenTwoAndThreeSigma(const PriceSeries& s, int t, CriteriaWork& w) {
  ComputeBollingerBands(s, 25, 25, 3, w.upper3, w.typical, w.middle);
  ComputeBollingerBands(s, 25, 25, 2, w.upper2, w.typical, w.middle);
  int rises = 0;
  for (int j = t - 4; j <= t; ++j) {
    if (w.middle[j - 1] < w.middle[j]) ++rises;
  }
  const float close = s.AdjClose[t];
  return close < w.upper3[t] && close >= w.upper2[t] && rises >= 5;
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

// Criterion 9: %D within P14..P15, then %D crossing its slow line upwards (GC) or downwards (DC).
bool StochasticsCheck(const PriceSeries& s, int t, const CriteriaParams& p, int optSTC,
                      CriteriaWork& w) {
  ComputeStochastics(s, p[11], p[12], p[13], w.percent_d, w.slow_d);
  const Series& d = w.percent_d;
  const Series& slow = w.slow_d;
  if (!(d[t] >= p[14] && d[t] <= p[15])) return false;
  if (optSTC == 1) return d[t] <= slow[t] && d[t - 1] > slow[t - 1];
  return d[t] >= slow[t] && d[t - 1] < slow[t - 1];
}

// Criterion 5: a bearish bar that fell below the +1 sigma band (chkBoll 0) or lies between it and
// the middle line (chkBoll 1). Passes without a test when neither is ticked.
bool BearishAtOneSigma(const PriceSeries& s, int t, const CriteriaSwitches& sw, CriteriaWork& w) {
  ComputeBollingerBands(s, 25, 25, 1, w.upper1, w.typical, w.middle);
  const Series& c = s.AdjClose;
  const bool bearish = s.AdjOpen[t] > c[t];
  bool pass = true;
  if (sw.chkBoll[0]) {
    if (c[t] < w.upper1[t] && c[t - 1] >= w.upper1[t - 1] && bearish) return true;
    pass = false;
  }
  if (sw.chkBoll[1]) pass = c[t] < w.upper1[t] && c[t] >= w.middle[t] && bearish;
  return pass;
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

}  // namespace korvane
