/*
 * Evaluates the ticked daily screening criteria for one stock at bar t, computes the result
 * series, and packs both with the trading index into a ScreeningEngine. EvaluateCriteria starts a
 * zero-filled CriteriaWork and fills the typical price (high+low+close)/3 up to LastBar. It then
 * runs the ticked criteria in kDailyCriteriaOrder and stops at the first that fails. Each
 * criterion recomputes its indicators over the whole series into the work series, then reads bars
 * t and t-1. Because the averages and the middle line are shared, a criterion may see slots that
 * an earlier criterion left behind.
 */
#include "reference/screening.h"

#include <algorithm>

#include "reference/indicators.h"
#include "reference/trading_index.h"
#include "screening/fixed_periods.h"

namespace korvane::reference {
namespace {

// The work series of one evaluation, all zero at its start. The two average series and the
// middle line are shared: a bar one criterion does not write keeps what an earlier criterion of
// the same evaluation left there.
struct CriteriaWork {
  // Filled only up to LastBar by EvaluateCriteria; it is the source of every Bollinger call.
  Series typical{};
  Series average1{};  // the price cross's average, the short average of the crosses
  Series average2{};  // the long average of the crosses
  Series volume_ratio{};
  Series rsi{}, rci{}, tovin{};
  Series percent_d{}, slow_d{};
  // Rewritten by each Bollinger call; calls with the same periods write the same values.
  Series middle{};
  Series upper3{}, upper2{}, upper1{};
};

bool Crosses(float x_now, float x_before, float y_now, float y_before, bool upwards) {
  // The cross needs strict inequality on the bar before: x going 9→11 against a flat 10 passes,
  // but x going 10→11 against a flat 10 does not.
  if (upwards) return x_now >= y_now && x_before < y_before;
  return x_now <= y_now && x_before > y_before;
}

bool Upwards(CrossDirection direction) { return direction == CrossDirection::kUpward; }

bool PriceCross(const PriceSeries& s, int t, const CriteriaParams& p, CrossDirection direction,
                CriteriaWork& w) {
  if (!IsUsablePeriod(p.price_cross_period)) return false;
  // Any earlier contents of average1 outside the average's span remain in place.
  reference::ComputeMovingAverage(p.price_cross_period, w.average1, s.AdjClose);
  const Series& c = s.AdjClose;
  return Crosses(c[t], c[t - 1], w.average1[t], w.average1[t - 1], Upwards(direction));
}

bool AverageCross(const PriceSeries& s, int t, const AveragePair& periods, bool upwards,
                  CriteriaWork& w) {
  if (!IsUsablePeriod(periods.short_period) || !IsUsablePeriod(periods.long_period)) return false;
  // The short average goes into average1, overwriting the price cross's average over the short
  // span.
  reference::ComputeMovingAverage(periods.short_period, w.average1, s.AdjClose);
  reference::ComputeMovingAverage(periods.long_period, w.average2, s.AdjClose);
  const Series& a = w.average1;
  const Series& b = w.average2;
  return Crosses(a[t], a[t - 1], b[t], b[t - 1], upwards);
}

bool VolumeIncrease(const PriceSeries& s, int t, const CriteriaParams& p, CriteriaWork& w) {
  if (!IsUsablePeriod(p.volume.period)) return false;
  reference::ComputeVolumeRatio(s, p.volume.period, w.volume_ratio);
  // Inclusive: a multiple of 2 passes a ratio of exactly 2.
  return w.volume_ratio[t] >= p.volume.multiple;
}

// The close between the +2 and +3 sigma bands, the middle line rising on each of the last bars.
bool BandUpperZone(const PriceSeries& s, int t, CriteriaWork& w) {
  // Both calls write the same middle line; only k differs between upper3 and upper2.
  reference::ComputeBollingerBands(s, kBandAveragePeriod, kBandDeviationWindow, 3, w.upper3,
                                   w.typical, w.middle);
  reference::ComputeBollingerBands(s, kBandAveragePeriod, kBandDeviationWindow, 2, w.upper2,
                                   w.typical, w.middle);
  int rises = 0;
  for (int j = t - kBandRisingBars + 1; j <= t; ++j) {
    if (w.middle[j - 1] < w.middle[j]) ++rises;
  }
  const float close = s.AdjClose[t];
  // Strictly below +3σ, but equal to +2σ still passes.
  return close < w.upper3[t] && close >= w.upper2[t] && rises >= kBandRisingBars;
}

bool Tovin(const PriceSeries& s, int t, const CriteriaParams& p, CriteriaWork& w) {
  reference::ComputeRsi(s, kTovinRsiFirstBar, kTovinRsiPeriod, w.rsi, s.AdjClose);
  reference::ComputeRci(s, kTovinRciFirstBar, w.rci, kTovinRciPeriod, s.AdjClose);
  // The Tovin line is written for bars up to t only.
  reference::ComputeTovinLine(w.rsi, w.rci, t, w.tovin);
  return w.tovin[t] >= p.tovin.low && w.tovin[t] <= p.tovin.high;
}

// The close above every high from the first bar of the year up to the bar before t.
bool YearHigh(const PriceSeries& s, int t, float year_start_bar) {
  // When first is at or after t, the loop is skipped and only AdjHigh[first] is compared.
  const int first = std::clamp(RoundHalfEven(year_start_bar), 0, kBarCount);
  float high = s.AdjHigh[first];
  for (int i = first + 1; i <= t - 1; ++i) {
    if (s.AdjHigh[i] > high) high = s.AdjHigh[i];
  }
  // Strict: a close equal to the high fails.
  return high < s.AdjClose[t];
}

bool DipCheck(const PriceSeries& s, int t, const CriteriaParams& p, CrossDirection direction,
              CriteriaWork& w) {
  const DipCheckParams& dip = p.dip;
  if (!IsUsablePeriod(dip.range_period) || !IsUsablePeriod(dip.percent_d_period) ||
      !IsUsablePeriod(dip.slow_period)) {
    return false;
  }
  reference::ComputeStochastics(s, dip.range_period, dip.percent_d_period, dip.slow_period,
                                w.percent_d, w.slow_d);
  const Series& d = w.percent_d;
  const Series& slow = w.slow_d;
  // The inclusive %D band is checked before the cross with slow %D.
  if (!(d[t] >= dip.percent_d.low && d[t] <= dip.percent_d.high)) return false;
  return Crosses(d[t], d[t - 1], slow[t], slow[t - 1], Upwards(direction));
}

// A bearish bar that fell below the +1 sigma band, or lies between it and the middle line.
bool BandBearish(const PriceSeries& s, int t, const CriteriaSwitches& sw, CriteriaWork& w) {
  reference::ComputeBollingerBands(s, kBandAveragePeriod, kBandDeviationWindow, 1, w.upper1,
                                   w.typical, w.middle);
  const Series& c = s.AdjClose;
  const bool bearish = s.AdjOpen[t] > c[t];
  if (sw.band_fell_below_one_sigma) {
    // Crossing below: above or on the band at t-1, below it at t.
    if (c[t] < w.upper1[t] && c[t - 1] >= w.upper1[t - 1] && bearish) return true;
    // With only the fell-below switch set, a missed cross fails; with both set, the between test
    // is the second chance.
    if (!sw.band_between_one_sigma_and_middle) return false;
  }
  if (sw.band_between_one_sigma_and_middle) {
    return c[t] < w.upper1[t] && c[t] >= w.middle[t] && bearish;
  }
  // Neither switch set means the criterion passes.
  return true;
}

// The bar argument is ignored; the whole-series trading index is computed.
void TradingIndexOfWeek(const PriceSeries& weekly, int, Series& trading_index) {
  reference::ComputeTradingIndex(weekly, trading_index);
}

}  // namespace

bool EvaluateCriteria(const PriceSeries& daily, int t, const CriteriaParams& p,
                      float year_start_bar, const CriteriaSwitches& switches) {
  // Screen bars before 5 or past kBarCount fail before any work is done.
  if (t < 5 || t > kBarCount) return false;
  CriteriaWork w;
  for (int j = 1; j <= std::clamp(daily.last_bar(), 0, kBarCount); ++j) {
    const double sum = static_cast<double>(daily.AdjHigh[j]) + daily.AdjLow[j] + daily.AdjClose[j];
    w.typical[j] = ToFloat(sum / 3);
  }
  for (const Criterion criterion : kDailyCriteriaOrder) {
    if (!switches.Ticked(criterion)) continue;
    bool passed = false;
    switch (criterion) {
      case Criterion::kPriceCross:
        passed = PriceCross(daily, t, p, switches.price_cross, w);
        break;
      case Criterion::kGoldenCross:
        passed = AverageCross(daily, t, p.golden_cross, /*upwards=*/true, w);
        break;
      case Criterion::kDeadCross:
        passed = AverageCross(daily, t, p.dead_cross, /*upwards=*/false, w);
        break;
      case Criterion::kVolumeIncrease:
        passed = VolumeIncrease(daily, t, p, w);
        break;
      case Criterion::kBandUpperZone:
        passed = BandUpperZone(daily, t, w);
        break;
      case Criterion::kTovin:
        passed = Tovin(daily, t, p, w);
        break;
      case Criterion::kYearHigh:
        passed = YearHigh(daily, t, year_start_bar);
        break;
      case Criterion::kDipCheck:
        passed = DipCheck(daily, t, p, switches.dip_cross, w);
        break;
      case Criterion::kBandBearish:
        passed = BandBearish(daily, t, switches, w);
        break;
      case Criterion::kTradingIndex:
        // Always passes in the daily evaluation.
        passed = true;
        break;
    }
    // The first failure returns at once, so later criteria are never computed.
    if (!passed) return false;
  }
  return true;
}

void ComputeResultSeries(const PriceSeries& s, int bar, float volume_period, ResultSeries& series) {
  reference::ComputeRsi(s, kTovinRsiFirstBar, kTovinRsiPeriod, series.rsi, s.AdjClose);
  reference::ComputeRci(s, kTovinRciFirstBar, series.rci, kTovinRciPeriod, s.AdjClose);
  reference::ComputeTovinLine(series.rsi, series.rci, bar, series.tovin);
  reference::ComputeMovingAverage(kShortAveragePeriod, series.short_average, s.AdjClose);
  reference::ComputeMovingAverage(kLongAveragePeriod, series.long_average, s.AdjClose);
  // Reads long_average, so it must come after the long average is computed.
  reference::ComputeMaDeviation(s, kLongAveragePeriod, s.AdjClose, series.long_average,
                                series.deviation);
  reference::ComputeVolumeRatio(s, volume_period, series.volume_ratio);
}

const ScreeningEngine& Engine() {
  // One static object returned on every call, holding the weekly index, the criteria and the
  // result routines.
  static constexpr ScreeningEngine kEngine = {TradingIndexOfWeek, reference::EvaluateCriteria,
                                              reference::ComputeResultSeries};
  return kEngine;
}

}  // namespace korvane::reference
