#pragma once

#include <array>

#include "base/series.h"
#include "data/price_series.h"
#include "screening/criteria_params.h"
#include "screening/screening_settings.h"

namespace korvane {

// What a daily criterion compared at the screening bar t, and whether it held. The values, by
// criterion:
//   price cross:       close(t), average(t), close(t - 1), average(t - 1)
//   golden/dead cross: short(t), long(t), short(t - 1), long(t - 1)
//   volume increase:   ratio(t) of the volume to the mean of the bars before
//   upper band zone:   close(t), +2 sigma(t), +3 sigma(t), bars of the last 5 with a rising middle
//   Tovin line:        line(t), RSI(t), RCI(t)
//   year high:         close(t), the highest high from the year's first bar to t - 1
//   dip check:         %D(t), slow %D(t), %D(t - 1), slow %D(t - 1)
//   band bearish:      open(t), close(t), +1 sigma(t), middle(t), close(t - 1), +1 sigma(t - 1)
// `usable` is false when a period of the criterion is not a whole number from 1 to 300: nothing
// was computed and the criterion fails.
struct CriterionReading {
  bool passed = false;
  bool usable = true;
  std::array<float, 6> values{};
};

// Where the criteria take the indicator values of the adjusted close they compare. Each call
// writes into `out` exactly what the routine of indicators/ named writes at the bars of `bars`,
// leaving the other slots. The run computes them for the bars it reads (ComputedIndicators); a
// backtest looks them up in series computed once over every bar.
class CriteriaIndicators {
 public:
  virtual ~CriteriaIndicators() = default;
  // ComputeMovingAverage(n, out, AdjClose, bars).
  virtual void MovingAverage(float n, Series& out, BarRange bars) = 0;
  // The same for two periods.
  virtual void MovingAverages(float n1, Series& out1, float n2, Series& out2, BarRange bars) = 0;
  // ComputeVolumeRatio(daily, n, out, bars).
  virtual void VolumeRatio(float n, Series& out, BarRange bars) = 0;
  // The RSI and RCI of the Tovin line (fixed periods) at `bar`.
  virtual void TovinOscillators(int bar, Series& rsi, Series& rci) = 0;
  // The 25-bar middle line of the typical price (zero after LastBar) at `middle_bars` and the
  // 25-bar band deviations about it at `deviation_bars`.
  virtual void BandMiddleAndDeviations(BarRange middle_bars, Series& middle,
                                       BarRange deviation_bars, Series& deviation) = 0;
  // ComputeStochastics(daily, p, q, r, D, SD, bars).
  virtual void Stochastics(float p, float q, float r, Series& D, Series& SD, BarRange bars) = 0;
};

// The indicators of the loaded daily series, computed for the bars asked for.
class ComputedIndicators : public CriteriaIndicators {
 public:
  explicit ComputedIndicators(const PriceSeries& daily) : daily_(daily) {}
  void MovingAverage(float n, Series& out, BarRange bars) override;
  void MovingAverages(float n1, Series& out1, float n2, Series& out2, BarRange bars) override;
  void VolumeRatio(float n, Series& out, BarRange bars) override;
  void TovinOscillators(int bar, Series& rsi, Series& rci) override;
  void BandMiddleAndDeviations(BarRange middle_bars, Series& middle, BarRange deviation_bars,
                               Series& deviation) override;
  void Stochastics(float p, float q, float r, Series& D, Series& SD, BarRange bars) override;

 private:
  const PriceSeries& daily_;
};

// Tests the daily criteria of one stock at one bar, as a run does: the criteria share work series
// in the order they are tested (kDailyCriteriaOrder), so a bar one criterion does not write keeps
// what an earlier one left there. Reads only the bars the tests read. The run guarantees
// screen_bar >= FirstBar + 52; a screen_bar outside 5..300 fails every criterion.
class CriteriaEvaluator {
 public:
  CriteriaEvaluator(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                    float year_start_bar, const CriteriaSwitches& switches,
                    CriteriaIndicators& indicators);

  // Tests `criterion`; call in kDailyCriteriaOrder, each criterion at most once.
  CriterionReading Read(Criterion criterion);

 private:
  CriterionReading PriceCross();
  CriterionReading AverageCross(const AveragePair& periods, bool upwards);
  CriterionReading VolumeIncrease();
  CriterionReading BandUpperZone();
  CriterionReading Tovin();
  CriterionReading YearHigh();
  CriterionReading DipCheck();
  CriterionReading BandBearish();
  // The middle line at bars t - 5 to t and the band deviations at t - 1 and t.
  void PrepareBands();

  const PriceSeries& daily_;
  const int t_;
  const CriteriaParams& params_;
  const float year_start_bar_;
  const CriteriaSwitches& switches_;
  CriteriaIndicators& indicators_;
  // The two shared average series (the price cross's average and the short averages; the long
  // averages); only bars t - 1 and t are read.
  Series average1_, average2_;
  bool bands_ready_ = false;
  Series middle_, deviation_;
};

// The source of the Bollinger bands of the band criteria: the typical price (high + low + close)
// / 3 of the adjusted bars, formed in double and stored as float, at bars 1 to `to`; bars past
// LastBar hold 0.
void ComputeTypicalPrice(const PriceSeries& daily, int to, Series& typical);

// True when the stock loaded and split-adjusted in `daily` passes its ticked daily criteria at
// `screen_bar`, tested in kDailyCriteriaOrder up to the first that fails (so also when none is
// ticked). Reads bars up to screen_bar and from year_start_bar on; keeps nothing between calls.
bool EvaluateCriteria(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                      float year_start_bar, const CriteriaSwitches& switches);

// The same with the indicators taken from `indicators`.
bool EvaluateCriteria(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                      float year_start_bar, const CriteriaSwitches& switches,
                      CriteriaIndicators& indicators);

}  // namespace korvane
