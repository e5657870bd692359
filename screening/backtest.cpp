#include "screening/backtest.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <thread>

#include "base/cp932.h"
#include "data/formats.h"
#include "data/price_series.h"
#include "indicators/bands.h"
#include "indicators/moving_average.h"
#include "indicators/oscillators.h"
#include "indicators/written_bars.h"
#include "screening/criteria.h"
#include "screening/criteria_params.h"
#include "screening/fixed_periods.h"
#include "screening/result_table.h"
#include "screening/screening_run.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

// How a backtest keeps equal to a run on every date. A run carries three things from one stock to
// the next: (1) the price series every load overwrites, of which only LastBar survives a load (a
// file without a bar whose open and high are both non-zero keeps the LastBar of the load before);
// (2) the trading index series, whose bar at the screening week keeps the value of the last stock
// that wrote it (a stock whose weekly bars end before that week does not); (3) the series of the
// result columns, which only the results line reads, not whether a stock passes. So each stock's
// series and indicators are computed once, on its own, for every date (in parallel over stocks),
// and then, for each date, one pass in universe order settles (2), and reloads the rare stocks
// whose weekly file has no bar at all under (1), with the LastBar the pass carries.

// A LastBar no file leaves: a series still holding it after a load kept the one before.
constexpr float kNoBarMark = -1;

// Series a criterion reads, each computed over every bar the first time it is asked for. The
// evaluator zero-fills what it reads before it asks, so a value copied from a series that started
// at zero is what the computation for those bars alone leaves; only the shared averages take the
// written bars alone, as they keep what an earlier criterion left elsewhere.
class SeriesIndicators : public CriteriaIndicators {
 public:
  explicit SeriesIndicators(const PriceSeries& daily) : daily_(daily) {}

  void MovingAverage(float n, Series& out, BarRange bars) override {
    const Series& average = Average(n);
    const BarSpan written = MovingAverageBars(n);
    for (int j = std::max(bars.from, written.first); j <= std::min(bars.to, written.last); ++j) {
      out[j] = average[j];
    }
  }
  void MovingAverages(float n1, Series& out1, float n2, Series& out2, BarRange bars) override {
    MovingAverage(n1, out1, bars);
    MovingAverage(n2, out2, bars);
  }
  void VolumeRatio(float n, Series& out, BarRange bars) override {
    Copy(Cached(volume_ratios_, n, [&](Series& s) { ComputeVolumeRatio(daily_, n, s); }), out,
         bars);
  }
  void TovinOscillators(int bar, Series& rsi, Series& rci) override {
    if (!rsi_) {
      rsi_ = std::make_unique<Series>();
      rci_ = std::make_unique<Series>();
      rsi_->fill(0);
      rci_->fill(0);
      ComputeRsi(daily_, kTovinRsiFirstBar, kTovinRsiPeriod, *rsi_, daily_.AdjClose);
      ComputeRci(daily_, kTovinRciFirstBar, *rci_, kTovinRciPeriod, daily_.AdjClose);
    }
    rsi[bar] = (*rsi_)[bar];
    rci[bar] = (*rci_)[bar];
  }
  void BandMiddleAndDeviations(BarRange middle_bars, Series& middle, BarRange deviation_bars,
                               Series& deviation) override {
    if (!middle_) {
      middle_ = std::make_unique<Series>();
      deviation_ = std::make_unique<Series>();
      middle_->fill(0);
      deviation_->fill(0);
      Series typical{};
      ComputeTypicalPrice(daily_, kBarCount, typical);
      ComputeMovingAverage(kBandAveragePeriod, *middle_, typical);
      ComputeBandDeviations(daily_, kBandAveragePeriod, kBandDeviationWindow, typical, *middle_,
                            *deviation_, kAllBars);
    }
    Copy(*middle_, middle, middle_bars);
    Copy(*deviation_, deviation, deviation_bars);
  }
  void Stochastics(float p, float q, float r, Series& D, Series& SD, BarRange bars) override {
    const std::array<float, 3> key = {p, q, r};
    auto found = stochastics_.find(key);
    if (found == stochastics_.end()) {
      auto pair = std::make_unique<std::pair<Series, Series>>();
      pair->first.fill(0);
      pair->second.fill(0);
      ComputeStochastics(daily_, p, q, r, pair->first, pair->second);
      found = stochastics_.emplace(key, std::move(pair)).first;
    }
    Copy(found->second->first, D, bars);
    Copy(found->second->second, SD, bars);
  }

 private:
  static void Copy(const Series& from, Series& to, BarRange bars) {
    for (int j = std::max(bars.from, 0); j <= std::min(bars.to, kSeriesSlots - 1); ++j) {
      to[j] = from[j];
    }
  }
  template <class Compute>
  const Series& Cached(std::map<float, std::unique_ptr<Series>>& cache, float n, Compute compute) {
    auto found = cache.find(n);
    if (found == cache.end()) {
      auto series = std::make_unique<Series>();
      series->fill(0);
      compute(*series);
      found = cache.emplace(n, std::move(series)).first;
    }
    return *found->second;
  }
  const Series& Average(float n) {
    return Cached(averages_, n, [&](Series& s) { ComputeMovingAverage(n, s, daily_.AdjClose); });
  }

  const PriceSeries& daily_;
  std::map<float, std::unique_ptr<Series>> averages_, volume_ratios_;
  std::unique_ptr<Series> rsi_, rci_, middle_, deviation_;
  std::map<std::array<float, 3>, std::unique_ptr<std::pair<Series, Series>>> stochastics_;
};

// What one stock gives a screened date before the values carried from the stocks before it are
// known.
struct StockDay {
  bool reached = false;       // weekly history and close pass: the run computes the index
  bool writes_index = false;  // its weekly bars reach the screening week: it writes the index
  bool daily_passes = false;  // the daily stage passes (tested where the weekly stage may pass)
  float index = 0;            // its own index at the week, where it writes one
  float close = 0;            // the raw daily close on the screening bar
};

// One universe record's work.
struct RecordWork {
  float code = 0;
  std::string name;
  bool screened = false;       // a code of 1301 or above
  bool no_weekly_bar = false;  // its weekly file has no bar: settled in universe order
  float weekly_last_bar = 0, daily_last_bar = 0;
  std::vector<StockDay> days;
  std::vector<double> returns;  // per date, per holding period; NaN where there is none
  std::vector<std::string> warnings;
};

// The screened dates: bar, date, screening week and the year's first bar.
struct DateSetup {
  int bar = 0;
  int32_t date = 0;
  int week = 0;
  int year_start = 0;
};

double ForwardReturnOf(const PriceSeries& daily, int bar, int hold) {
  const int last = std::min(daily.last_bar(), kBarCount);
  const int later = bar + hold;
  if (later > last || bar < 1) return NAN;
  const float now = daily.AdjClose[bar], then = daily.AdjClose[later];
  if (now == 0 || then == 0) return NAN;
  return static_cast<double>(then) / now - 1;
}

class Backtest {
 public:
  Backtest(const Market& market, const ScreeningSettings& settings, const CriteriaParams& params,
           const BacktestOptions& options, const BacktestCallbacks& callbacks)
      : market_(market),
        switches_(settings.switches),
        params_(params),
        options_(options),
        callbacks_(callbacks),
        index_ticked_(settings.switches.Ticked(Criterion::kTradingIndex)) {}

  StatusOr<BacktestResult> Go(const std::vector<StockEntry>& entries);

 private:
  // `data`: the worker's own view of the data directory (a DataDir is not shared between threads).
  void Prepare(const DataDir& data, RecordWork& work, const StockEntry& entry) const;
  bool Stopped() const { return callbacks_.stop && callbacks_.stop->load(); }
  // A record whose weekly file has no bar, as the run treats it on date k, given the LastBar the
  // load before left and the trading index at the week; both move on as the run moves them.
  bool ScreenInOrder(const RecordWork& work, size_t k, float& last_bar, float& index,
                     std::vector<double>& returns, float& close) const;
  bool WeeklyReached(const PriceSeries& weekly, int week) const {
    return week - weekly.first_bar() >= kHistoryBars && (!index_ticked_ || weekly.Close[week] != 0);
  }
  bool DailyPasses(const PriceSeries& daily, const DateSetup& d,
                   CriteriaIndicators& indicators) const {
    if (d.bar - daily.first_bar() < kHistoryBars || daily.Close[d.bar] == 0) return false;
    return EvaluateCriteria(daily, d.bar, params_, static_cast<float>(d.year_start), switches_,
                            indicators);
  }

  const Market& market_;
  const CriteriaSwitches switches_;
  const CriteriaParams params_;
  const BacktestOptions options_;
  const BacktestCallbacks& callbacks_;
  const bool index_ticked_;
  std::vector<DateSetup> dates_;
  BarRange weeks_ = {0, 0};
};

void Backtest::Prepare(const DataDir& data, RecordWork& work, const StockEntry& entry) const {
  work.code = entry.code;
  work.name = DecodeCp932(TrimmedName(std::string_view(entry.name.data(), entry.name.size())));
  work.screened = entry.code >= kFirstStockCode;
  if (!work.screened) return;
  const size_t holds = options_.holds.size();
  work.days.resize(dates_.size());
  work.returns.assign(dates_.size() * holds, NAN);

  auto series = std::make_unique<PriceSeries>();
  PriceSeries& weekly = *series;
  weekly.LastBar = kNoBarMark;
  if (Status s = LoadPriceSeries(data, formats::kWeekly, entry.code, weekly); !s.ok()) {
    work.warnings.push_back(s.message());
  }
  if (weekly.LastBar == kNoBarMark) {
    work.no_weekly_bar = true;
    return;
  }
  AdjustForSplits(weekly);
  work.weekly_last_bar = weekly.LastBar;
  Series index{};
  ComputeTradingIndex(weekly, index, weeks_);

  // The daily file loads over the weekly series, as in the run: a daily file without a bar keeps
  // the weekly LastBar.
  auto daily_series = std::make_unique<PriceSeries>(weekly);
  PriceSeries& daily = *daily_series;
  if (Status s = LoadPriceSeries(data, formats::kDaily, entry.code, daily); !s.ok()) {
    work.warnings.push_back(s.message());
  }
  AdjustForSplits(daily);
  work.daily_last_bar = daily.LastBar;
  SeriesIndicators indicators(daily);
  const int weekly_last = std::min(weekly.last_bar(), kBarCount);
  for (size_t k = 0; k < dates_.size(); ++k) {
    const DateSetup& d = dates_[k];
    StockDay& day = work.days[k];
    day.close = daily.Close[d.bar];
    for (size_t h = 0; h < holds; ++h) {
      work.returns[k * holds + h] = ForwardReturnOf(daily, d.bar, options_.holds[h]);
    }
    if (!WeeklyReached(weekly, d.week)) continue;
    day.reached = true;
    day.writes_index = d.week >= kTradingIndexFirstBar && d.week <= weekly_last;
    if (day.writes_index) day.index = index[d.week];
    // The daily stage matters wherever the weekly stage may pass; where this stock does not write
    // the index, that depends on the stock before.
    const bool may_pass =
        !index_ticked_ || !day.writes_index || params_.trading_index.Contains(day.index);
    if (may_pass) day.daily_passes = DailyPasses(daily, d, indicators);
  }
}

bool Backtest::ScreenInOrder(const RecordWork& work, size_t k, float& last_bar, float& index,
                             std::vector<double>& returns, float& close) const {
  const DateSetup& d = dates_[k];
  auto series = std::make_unique<PriceSeries>();
  PriceSeries& s = *series;
  s.LastBar = last_bar;
  LoadPriceSeries(market_.data, formats::kWeekly, work.code, s);
  AdjustForSplits(s);
  last_bar = s.LastBar;
  bool weekly_passes = false;
  if (WeeklyReached(s, d.week)) {
    Series slot{};
    slot[d.week] = index;
    ComputeTradingIndex(s, slot, {d.week, d.week});
    index = slot[d.week];
    weekly_passes = !index_ticked_ || params_.trading_index.Contains(index);
  }
  // The daily series loads over the weekly one, as the run loads it when the weekly stage passes;
  // for the baseline's returns it is loaded into a copy otherwise.
  auto daily_series = std::make_unique<PriceSeries>(s);
  PriceSeries& daily = *daily_series;
  LoadPriceSeries(market_.data, formats::kDaily, work.code, daily);
  AdjustForSplits(daily);
  for (size_t h = 0; h < options_.holds.size(); ++h) {
    returns[h] = ForwardReturnOf(daily, d.bar, options_.holds[h]);
  }
  close = daily.Close[d.bar];
  if (!weekly_passes) return false;
  last_bar = daily.LastBar;
  ComputedIndicators indicators(daily);
  return DailyPasses(daily, d, indicators);
}

StatusOr<BacktestResult> Backtest::Go(const std::vector<StockEntry>& entries) {
  const TradingCalendar& calendar = market_.calendar;
  const int reference_last = std::clamp(RoundHalfEven(market_.reference_last_bar), 0, kBarCount);
  for (int bar = options_.from_bar; bar <= options_.to_bar; ++bar) {
    DateSetup d;
    d.bar = bar;
    d.date = calendar.yyyymmdd[bar];
    int16_t week = 0;
    FindWeekIndex(calendar, static_cast<int16_t>(bar), week);
    d.week = week;
    d.year_start = FindYearStartBar(calendar, reference_last, bar);
    dates_.push_back(d);
  }
  weeks_ = {kBarCount, 0};
  for (const DateSetup& d : dates_) {
    weeks_.from = std::min(weeks_.from, d.week);
    weeks_.to = std::max(weeks_.to, d.week);
  }

  // Each record on its own, in parallel; the order of the work does not change any result.
  std::vector<RecordWork> work(entries.size());
  std::atomic<size_t> next{0}, done{0};
  const auto worker = [&] {
    // The folders a DataDir keeps open and lists are its own: one per thread.
    const DataDir data(market_.data.root());
    for (size_t r = next++; r < entries.size() && !Stopped(); r = next++) {
      Prepare(data, work[r], entries[r]);
      ++done;
    }
  };
  const int threads = options_.threads > 0
                          ? options_.threads
                          : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  if (callbacks_.progress && !pool.empty()) {
    // The calling thread reports progress while the others work.
    while (done < entries.size() && !Stopped()) {
      callbacks_.progress(static_cast<int>(done), static_cast<int>(entries.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  worker();
  for (std::thread& t : pool) t.join();
  if (Stopped()) return Status::Error(StatusKind::kInterrupted, "the backtest was stopped");
  if (callbacks_.progress) {
    callbacks_.progress(static_cast<int>(entries.size()), static_cast<int>(entries.size()));
  }
  for (const RecordWork& w : work) {
    for (const std::string& message : w.warnings) {
      if (callbacks_.warning) callbacks_.warning(message);
    }
  }

  // The reference index.
  const size_t holds = options_.holds.size();
  auto reference_series = std::make_unique<PriceSeries>();
  LoadPriceSeries(market_.data, formats::kDaily, formats::kReferenceCode, *reference_series);
  AdjustForSplits(*reference_series);

  // Date by date, the records in universe order: the values a run carries from stock to stock.
  BacktestResult result;
  result.holds = options_.holds;
  result.baseline_returns.assign(holds, {});
  std::vector<double> returns(holds);
  for (size_t k = 0; k < dates_.size(); ++k) {
    const DateSetup& d = dates_[k];
    BacktestDate date;
    date.bar = d.bar;
    date.date = d.date;
    std::vector<double> hit_sum(holds, 0), base_sum(holds, 0);
    std::vector<int> hit_count(holds, 0), base_count(holds, 0);
    float last_bar = market_.reference_last_bar;  // what the run's series starts with
    float index = 0;                              // the run's trading index starts at zero
    for (const RecordWork& w : work) {
      if (!w.screened) continue;
      bool hit = false;
      float close = 0;
      if (w.no_weekly_bar) {
        hit = ScreenInOrder(w, k, last_bar, index, returns, close);
      } else {
        const StockDay& day = w.days[k];
        last_bar = w.weekly_last_bar;
        bool weekly_passes = false;
        if (day.reached) {
          if (day.writes_index) index = day.index;
          weekly_passes = !index_ticked_ || params_.trading_index.Contains(index);
        }
        if (weekly_passes) {
          last_bar = w.daily_last_bar;
          hit = day.daily_passes;
        }
        close = day.close;
        for (size_t h = 0; h < holds; ++h) returns[h] = w.returns[k * holds + h];
      }
      for (size_t h = 0; h < holds; ++h) {
        if (std::isnan(returns[h])) continue;
        base_sum[h] += returns[h];
        ++base_count[h];
        result.baseline_returns[h].push_back(static_cast<float>(returns[h]));
      }
      if (!hit) continue;
      ++date.hits;
      BacktestHit record;
      record.bar = d.bar;
      record.date = d.date;
      record.code = RoundHalfEven(w.code);
      record.name = w.name;
      record.close = close;
      for (size_t h = 0; h < holds; ++h) {
        if (std::isnan(returns[h])) {
          record.returns.push_back(std::nullopt);
          continue;
        }
        record.returns.push_back(returns[h]);
        hit_sum[h] += returns[h];
        ++hit_count[h];
      }
      result.hits.push_back(std::move(record));
    }
    for (size_t h = 0; h < holds; ++h) {
      date.hit_mean.push_back(hit_count[h] ? ForwardReturn(hit_sum[h] / hit_count[h])
                                           : std::nullopt);
      date.baseline_mean.push_back(base_count[h] ? ForwardReturn(base_sum[h] / base_count[h])
                                                 : std::nullopt);
      const float r = ForwardReturnOf(*reference_series, d.bar, options_.holds[h]);
      date.reference.push_back(std::isnan(r) ? std::nullopt : ForwardReturn(r));
    }
    result.dates.push_back(std::move(date));
  }
  return result;
}

}  // namespace

BacktestOptions DefaultBacktestBars(const Market& market, const CriteriaParams& params,
                                    const CriteriaSwitches& switches) {
  BacktestOptions options;
  options.to_bar = market.default_screen_bar;
  // The longest period a ticked criterion reads before the screening bar.
  float longest = 0;
  const auto need = [&](Criterion c, std::initializer_list<float> periods) {
    if (!switches.Ticked(c)) return;
    for (const float p : periods) longest = std::max(longest, p);
  };
  need(Criterion::kPriceCross, {params.price_cross_period});
  need(Criterion::kGoldenCross,
       {params.golden_cross.short_period, params.golden_cross.long_period});
  need(Criterion::kDeadCross, {params.dead_cross.short_period, params.dead_cross.long_period});
  need(Criterion::kVolumeIncrease, {params.volume.period + 1});
  need(Criterion::kBandUpperZone, {kBandAveragePeriod + kBandRisingBars});
  need(Criterion::kBandBearish, {kBandAveragePeriod + 1});
  need(Criterion::kTovin, {kTovinRsiFirstBar});
  need(Criterion::kDipCheck,
       {params.dip.range_period + params.dip.percent_d_period + params.dip.slow_period});
  int from = std::max(kHistoryBars + 1, static_cast<int>(std::ceil(longest)) + 1);
  // The screening week needs its 52 weekly bars too.
  while (from <= options.to_bar) {
    int16_t week = 0;
    FindWeekIndex(market.calendar, static_cast<int16_t>(from), week);
    if (week > kHistoryBars) break;
    ++from;
  }
  options.from_bar = std::min(from, options.to_bar);
  return options;
}

StatusOr<BacktestResult> RunBacktest(const Market& market, const ScreeningSettings& settings,
                                     const BacktestOptions& options,
                                     const BacktestCallbacks& callbacks) {
  if (options.from_bar < 1 || options.to_bar > kBarCount || options.from_bar > options.to_bar) {
    return Status::Error(StatusKind::kInvalidArgument,
                         "the bars " + std::to_string(options.from_bar) + " to " +
                             std::to_string(options.to_bar) + " are not a range of bars 1 to 300");
  }
  for (const int hold : options.holds) {
    if (hold < 1 || hold >= kBarCount) {
      return Status::Error(
          StatusKind::kInvalidArgument,
          "holding period " + std::to_string(hold) + " is not a number of bars from 1 to 299");
    }
  }
  auto params = ConvertCriteriaParams(settings);
  if (!params.ok()) return params.status();

  bool failed = false;
  UniverseCallbacks universe_callbacks;
  universe_callbacks.failure = [&](const UniverseFailure& failure) {
    failed = true;
    if (callbacks.universe_failure) callbacks.universe_failure(failure);
  };
  const UniverseResult universe =
      BuildUniverse(market.data, market.workdir, settings.universe, universe_callbacks);
  const std::vector<StockEntry> entries = ReadUniverseFile(universe.file);

  Backtest backtest(market, settings, *params, options, callbacks);
  auto result = backtest.Go(entries);
  if (!result.ok()) return result;
  result->universe_records = static_cast<int>(entries.size());
  result->universe_failed = failed || universe.failed;
  return result;
}

ReturnStats StatsOf(std::vector<double> returns) {
  ReturnStats stats;
  stats.count = static_cast<int>(returns.size());
  if (returns.empty()) return stats;
  stats.mean = std::accumulate(returns.begin(), returns.end(), 0.0) / returns.size();
  const size_t middle = returns.size() / 2;
  std::nth_element(returns.begin(), returns.begin() + middle, returns.end());
  stats.median = returns[middle];
  if (returns.size() % 2 == 0) {
    stats.median =
        (stats.median + *std::max_element(returns.begin(), returns.begin() + middle)) / 2;
  }
  stats.positive_share = static_cast<double>(std::count_if(returns.begin(), returns.end(),
                                                           [](double r) { return r > 0; })) /
                         returns.size();
  return stats;
}

}  // namespace korvane
