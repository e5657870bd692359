#include "screening/criteria.h"

#include <algorithm>

#include "indicators/bands.h"
#include "indicators/moving_average.h"
#include "indicators/oscillators.h"
#include "screening/fixed_periods.h"

namespace korvane {
namespace {

// x crosses y upwards (x(t) >= y(t) after x(t - 1) < y(t - 1)) or downwards (x(t) <= y(t) after
// x(t - 1) > y(t - 1)).
bool Crosses(float x_now, float x_before, float y_now, float y_before, bool upwards) {
  if (upwards) return x_now >= y_now && x_before < y_before;
  return x_now <= y_now && x_before > y_before;
}

CriterionReading Unusable() { return {false, false, {}}; }

bool InSeries(int t) { return t >= 5 && t <= kBarCount; }

}  // namespace

void ComputedIndicators::MovingAverage(float n, Series& out, BarRange bars) {
  ComputeMovingAverage(n, out, daily_.AdjClose, bars);
}

void ComputedIndicators::MovingAverages(float n1, Series& out1, float n2, Series& out2,
                                        BarRange bars) {
  ComputeMovingAverages(n1, out1, n2, out2, daily_.AdjClose, bars);
}

void ComputedIndicators::VolumeRatio(float n, Series& out, BarRange bars) {
  ComputeVolumeRatio(daily_, n, out, bars);
}

void ComputedIndicators::TovinOscillators(int bar, Series& rsi, Series& rci) {
  ComputeRsi(daily_, kTovinRsiFirstBar, kTovinRsiPeriod, rsi, daily_.AdjClose, {bar, bar});
  ComputeRci(daily_, kTovinRciFirstBar, rci, kTovinRciPeriod, daily_.AdjClose, {bar, bar});
}

void ComputedIndicators::BandMiddleAndDeviations(BarRange middle_bars, Series& middle,
                                                 BarRange deviation_bars, Series& deviation) {
  // The typical price as far as the bars asked for read it.
  Series typical;
  ComputeTypicalPrice(daily_, std::max(middle_bars.to, deviation_bars.to), typical);
  ComputeMovingAverage(kBandAveragePeriod, middle, typical, middle_bars);
  ComputeBandDeviations(daily_, kBandAveragePeriod, kBandDeviationWindow, typical, middle,
                        deviation, deviation_bars);
}

void ComputedIndicators::Stochastics(float p, float q, float r, Series& D, Series& SD,
                                     BarRange bars) {
  ComputeStochastics(daily_, p, q, r, D, SD, bars);
}

CriteriaEvaluator::CriteriaEvaluator(const PriceSeries& daily, int screen_bar,
                                     const CriteriaParams& params, float year_start_bar,
                                     const CriteriaSwitches& switches,
                                     CriteriaIndicators& indicators)
    : daily_(daily),
      t_(screen_bar),
      params_(params),
      year_start_bar_(year_start_bar),
      switches_(switches),
      indicators_(indicators) {
  // Only bars t - 1 and t of the shared averages are read, so only they start at zero.
  if (InSeries(t_)) average1_[t_ - 1] = average1_[t_] = average2_[t_ - 1] = average2_[t_] = 0;
}

CriterionReading CriteriaEvaluator::Read(Criterion criterion) {
  if (!InSeries(t_)) return Unusable();
  switch (criterion) {
    case Criterion::kPriceCross:
      return PriceCross();
    case Criterion::kGoldenCross:
      return AverageCross(params_.golden_cross, /*upwards=*/true);
    case Criterion::kDeadCross:
      return AverageCross(params_.dead_cross, /*upwards=*/false);
    case Criterion::kVolumeIncrease:
      return VolumeIncrease();
    case Criterion::kBandUpperZone:
      return BandUpperZone();
    case Criterion::kTovin:
      return Tovin();
    case Criterion::kYearHigh:
      return YearHigh();
    case Criterion::kDipCheck:
      return DipCheck();
    case Criterion::kBandBearish:
      return BandBearish();
    case Criterion::kTradingIndex:
      break;
  }
  return Unusable();
}

CriterionReading CriteriaEvaluator::PriceCross() {
  const float period = params_.price_cross_period;
  if (!IsUsablePeriod(period)) return Unusable();
  const int t = t_;
  indicators_.MovingAverage(period, average1_, {t - 1, t});
  const Series& close = daily_.AdjClose;
  const bool upwards = switches_.price_cross == CrossDirection::kUpward;
  return {Crosses(close[t], close[t - 1], average1_[t], average1_[t - 1], upwards),
          true,
          {close[t], average1_[t], close[t - 1], average1_[t - 1]}};
}

CriterionReading CriteriaEvaluator::AverageCross(const AveragePair& periods, bool upwards) {
  if (!IsUsablePeriod(periods.short_period) || !IsUsablePeriod(periods.long_period)) {
    return Unusable();
  }
  const int t = t_;
  indicators_.MovingAverages(periods.short_period, average1_, periods.long_period, average2_,
                             {t - 1, t});
  return {Crosses(average1_[t], average1_[t - 1], average2_[t], average2_[t - 1], upwards),
          true,
          {average1_[t], average2_[t], average1_[t - 1], average2_[t - 1]}};
}

CriterionReading CriteriaEvaluator::VolumeIncrease() {
  const VolumeIncreaseParams& volume = params_.volume;
  if (!IsUsablePeriod(volume.period)) return Unusable();
  Series ratio;
  ratio[t_] = 0;
  indicators_.VolumeRatio(volume.period, ratio, {t_, t_});
  return {ratio[t_] >= volume.multiple, true, {ratio[t_]}};
}

void CriteriaEvaluator::PrepareBands() {
  if (bands_ready_) return;
  bands_ready_ = true;
  const int t = t_;
  const BarRange rising = {t - kBandRisingBars, t};
  std::fill(&middle_[rising.from], &middle_[rising.to] + 1, 0.0f);
  deviation_[t - 1] = deviation_[t] = 0;
  indicators_.BandMiddleAndDeviations(rising, middle_, {t - 1, t}, deviation_);
}

CriterionReading CriteriaEvaluator::BandUpperZone() {
  PrepareBands();
  const int t = t_;
  Series upper3, upper2;
  upper3[t] = upper2[t] = 0;
  for (auto [k, upper] : {std::pair{3.0f, &upper3}, std::pair{2.0f, &upper2}}) {
    ComputeUpperBand(daily_, kBandAveragePeriod, kBandDeviationWindow, k, middle_, deviation_,
                     *upper, {t, t});
  }
  // The middle line must rise on each of the last five bars.
  int rises = 0;
  for (int j = t - kBandRisingBars + 1; j <= t; ++j) {
    if (middle_[j - 1] < middle_[j]) ++rises;
  }
  const float close = daily_.AdjClose[t];
  return {close < upper3[t] && close >= upper2[t] && rises >= kBandRisingBars,
          true,
          {close, upper2[t], upper3[t], static_cast<float>(rises)}};
}

CriterionReading CriteriaEvaluator::Tovin() {
  const int t = t_;
  Series rsi, rci;
  rsi[t] = rci[t] = 0;
  indicators_.TovinOscillators(t, rsi, rci);
  const float line = TovinLineValue(rsi[t], rci[t]);
  return {params_.tovin.Contains(line), true, {line, rsi[t], rci[t]}};
}

CriterionReading CriteriaEvaluator::YearHigh() {
  const int t = t_;
  const int first = std::clamp(RoundHalfEven(year_start_bar_), 0, kBarCount);
  float high = daily_.AdjHigh[first];
  for (int i = first + 1; i <= t - 1; ++i) {
    if (daily_.AdjHigh[i] > high) high = daily_.AdjHigh[i];
  }
  const float close = daily_.AdjClose[t];
  return {high < close, true, {close, high}};
}

CriterionReading CriteriaEvaluator::DipCheck() {
  const DipCheckParams& dip = params_.dip;
  if (!IsUsablePeriod(dip.range_period) || !IsUsablePeriod(dip.percent_d_period) ||
      !IsUsablePeriod(dip.slow_period)) {
    return Unusable();
  }
  const int t = t_;
  Series percent_d, slow_d;
  percent_d[t - 1] = percent_d[t] = slow_d[t - 1] = slow_d[t] = 0;
  indicators_.Stochastics(dip.range_period, dip.percent_d_period, dip.slow_period, percent_d,
                          slow_d, {t - 1, t});
  // %D within its range first; only then the cross.
  const bool upwards = switches_.dip_cross == CrossDirection::kUpward;
  const bool passed = dip.percent_d.Contains(percent_d[t]) &&
                      Crosses(percent_d[t], percent_d[t - 1], slow_d[t], slow_d[t - 1], upwards);
  return {passed, true, {percent_d[t], slow_d[t], percent_d[t - 1], slow_d[t - 1]}};
}

CriterionReading CriteriaEvaluator::BandBearish() {
  PrepareBands();
  const int t = t_;
  Series upper1;
  upper1[t - 1] = upper1[t] = 0;
  ComputeUpperBand(daily_, kBandAveragePeriod, kBandDeviationWindow, 1, middle_, deviation_, upper1,
                   {t - 1, t});
  const Series& close = daily_.AdjClose;
  const bool bearish = daily_.AdjOpen[t] > close[t];
  // Either ticked test may pass it; with neither ticked it passes without a test.
  const bool fell_below = close[t] < upper1[t] && close[t - 1] >= upper1[t - 1] && bearish;
  const bool between = close[t] < upper1[t] && close[t] >= middle_[t] && bearish;
  const bool fell_ticked = switches_.band_fell_below_one_sigma;
  bool passed = true;
  if (fell_ticked) passed = fell_below;
  if (switches_.band_between_one_sigma_and_middle && !(fell_ticked && fell_below)) {
    passed = between;
  }
  return {passed,
          true,
          {daily_.AdjOpen[t], close[t], upper1[t], middle_[t], close[t - 1], upper1[t - 1]}};
}

void ComputeTypicalPrice(const PriceSeries& daily, int to, Series& typical) {
  const int last = std::clamp(daily.last_bar(), 0, kBarCount);
  for (int j = 1; j <= std::min(to, kBarCount); ++j) {
    const double sum = static_cast<double>(daily.AdjHigh[j]) + daily.AdjLow[j] + daily.AdjClose[j];
    typical[j] = j <= last ? ToFloat(sum / 3) : 0.0f;
  }
}

bool EvaluateCriteria(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                      float year_start_bar, const CriteriaSwitches& switches,
                      CriteriaIndicators& indicators) {
  if (!InSeries(screen_bar)) return false;
  CriteriaEvaluator evaluator(daily, screen_bar, params, year_start_bar, switches, indicators);
  for (const Criterion criterion : kDailyCriteriaOrder) {
    if (switches.Ticked(criterion) && !evaluator.Read(criterion).passed) return false;
  }
  return true;
}

bool EvaluateCriteria(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                      float year_start_bar, const CriteriaSwitches& switches) {
  ComputedIndicators indicators(daily);
  return EvaluateCriteria(daily, screen_bar, params, year_start_bar, switches, indicators);
}

}  // namespace korvane
