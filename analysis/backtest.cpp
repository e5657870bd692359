#include "analysis/backtest.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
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
#include "screening/run_stages.h"
#include "screening/screening_engine.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

// The forward return over `hold` bars from `bar` of a daily series with split-adjusted closes
// `adj_close` (bars 0..kBarCount) and LastBar `last_bar`; NaN where there is none.
double ForwardReturnAt(const float* adj_close, int last_bar, int bar, int hold) {
  const int last = std::min(last_bar, kBarCount);
  const int later = bar + hold;
  if (later > last || bar < 1) return NAN;
  const float now = adj_close[bar], then = adj_close[later];
  if (now == 0 || then == 0) return NAN;
  return static_cast<double>(then) / now - 1;
}

double ForwardReturnOf(const PriceSeries& daily, int bar, int hold) {
  return ForwardReturnAt(daily.AdjClose.data(), daily.last_bar(), bar, hold);
}

}  // namespace

struct BacktestStore {
  struct Record {
    int code = 0;
    std::string name;
    // The split-adjusted daily closes of bars 0..kBarCount and the LastBar, as the run loads them.
    std::vector<float> adj_close;
    int last_bar = 0;
    // A record whose weekly file holds no bar loads its daily series on each date with what the
    // stock before hands on, so its returns are kept per date and holding period (NaN: none).
    std::vector<double> returns_by_date;
  };
  struct Hit {
    uint32_t date = 0;    // index into `bars`
    uint32_t record = 0;  // index into `records`
    float close = 0;
  };

  std::vector<int> holds;
  std::vector<int> bars;        // the screened bars
  std::vector<int32_t> dates;   // their dates
  std::vector<Record> records;  // the screened records, in universe order
  std::vector<Hit> hits;        // in hit order

  // The return of record `r` on date `k` for holding period index `h`; NaN where there is none.
  double Return(const Record& r, size_t k, size_t h) const {
    if (!r.returns_by_date.empty()) return r.returns_by_date[k * holds.size() + h];
    return ForwardReturnAt(r.adj_close.data(), r.last_bar, bars[k], holds[h]);
  }

  BacktestHit HitOf(const Hit& hit) const {
    const Record& record = records[hit.record];
    BacktestHit formed;
    formed.bar = bars[hit.date];
    formed.date = dates[hit.date];
    formed.code = record.code;
    formed.name = record.name;
    formed.close = hit.close;
    formed.returns.reserve(holds.size());
    for (size_t h = 0; h < holds.size(); ++h) {
      const double r = Return(record, hit.date, h);
      formed.returns.push_back(std::isnan(r) ? std::nullopt : ForwardReturn(r));
    }
    return formed;
  }
};

namespace {

// How a backtest keeps equal to a run on every date: each stock's series and indicators are
// computed once, on its own, for every date (in parallel over stocks), and then, for each date, one
// pass in universe order hands each stock what the stock before hands on (RunCarry), through the
// stages of screening/run_stages.h. A stock whose weekly file holds no bar keeps the LastBar handed
// to it, known only in that pass, so it is loaded there.

// A LastBar no file leaves: a weekly load handed it that still holds it found no bar.
constexpr float kUnknownLastBar = -1;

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

// What one stock's own series say on a screened date, before what the stocks before it hand on is
// known.
struct StockDay {
  bool weekly_checks = false;      // it passes the weekly checks
  std::optional<float> own_index;  // its own trading index at the week, where it writes that bar
  bool daily_passes = false;  // the daily stage passes (tested where the weekly stage may pass)
  float close = 0;            // the raw daily close on the screening bar
};

// One universe record's work.
struct RecordWork {
  float code = 0;
  std::string name;
  bool screened = false;  // the run screens its code
  // The LastBar its weekly load leaves; kUnknownLastBar when the weekly file holds no bar: the
  // record is then screened in universe order.
  float weekly_last_bar = kUnknownLastBar;
  float daily_last_bar = 0;  // the LastBar of its daily load over the weekly series
  std::vector<StockDay> days;
  // The split-adjusted daily closes of bars 0..kBarCount, for its forward returns.
  std::vector<float> adj_close;
  int adj_last_bar = 0;
  std::vector<std::string> warnings;

  bool in_order() const { return weekly_last_bar == kUnknownLastBar; }
};

// Sums of returns per holding period, added in universe order; NaN (no return) is passed over.
class ReturnSums {
 public:
  explicit ReturnSums(size_t holds) : sum_(holds, 0), count_(holds, 0) {}
  void Add(size_t h, double r) {
    sum_[h] += r;
    ++count_[h];
  }
  ForwardReturn Mean(size_t h) const {
    return count_[h] ? ForwardReturn(sum_[h] / count_[h]) : std::nullopt;
  }

 private:
  std::vector<double> sum_;
  std::vector<int> count_;
};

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
  bool Stopped() const { return callbacks_.stop && callbacks_.stop->load(); }
  int ThreadCount() const {
    return options_.threads > 0
               ? options_.threads
               : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  }
  // The screened dates, and the weeks they fall in.
  void PlanDates();
  // Every record on its own, in parallel over `options_.threads` threads, with progress reported.
  std::vector<RecordWork> PrepareRecords(const std::vector<StockEntry>& entries);
  // `data`: the worker's own view of the data directory (a DataDir is not shared between threads).
  void Prepare(const DataDir& data, RecordWork& work, const StockEntry& entry) const;
  // Date k of a record whose weekly and daily series are loaded; `index` holds its trading index
  // at the weeks of every date, written at `index_weeks`.
  void PrepareDay(const PriceSeries& weekly, const Series& index, BarSpan index_weeks,
                  const PriceSeries& daily, CriteriaIndicators& indicators, size_t k,
                  RecordWork& work) const;
  // Every date, each as a run on that date screens the records: in universe order, each handed
  // what the record before hands on. Adds the dates and (where it keeps them) the hits to
  // `result`, the hits in date order to `store`, and the returns of the records screened in order
  // to `store`.
  void ScreenDates(const std::vector<RecordWork>& work, const PriceSeries& reference,
                   BacktestStore& store, BacktestResult& result) const;
  // Dates `first` to `last` (exclusive); `data`: the thread's own view of the data directory.
  // The dates are independent of one another, so they are screened one record at a time over all
  // of them, which keeps each record's values in the cache.
  void ScreenDateRange(const DataDir& data, const std::vector<RecordWork>& work, size_t first,
                       size_t last, BacktestStore& store,
                       std::vector<std::vector<BacktestStore::Hit>>& hits,
                       std::vector<std::vector<BacktestHit>>& kept_hits,
                       std::vector<BacktestDate>& dates) const;
  // Record `w` (kept as `record`) on date k as the run screens it, handed `carry` by the record
  // before: true for a hit. Its returns go to `returns`, its raw close on the screening bar to
  // `close`.
  bool ScreenRecord(const DataDir& data, const RecordWork& w, const BacktestStore& store,
                    const BacktestStore::Record& record, size_t k, RunCarry& carry,
                    std::vector<double>& returns, float& close) const;
  // The same for a record whose weekly file holds no bar, loading its series with the carry.
  bool ScreenInOrder(const DataDir& data, const RecordWork& w, size_t k, RunCarry& carry,
                     std::vector<double>& returns, float& close) const;
  bool DailyPasses(const PriceSeries& daily, const ScreeningDates& d,
                   CriteriaIndicators& indicators) const {
    return PassesDailyChecks(daily, d.bar) &&
           EvaluateCriteria(daily, d.bar, params_, static_cast<float>(d.year_start), switches_,
                            indicators);
  }
  bool IndexPasses(float index) const {
    return PassesTradingIndex(index_ticked_, params_.trading_index, index);
  }

  const Market& market_;
  const CriteriaSwitches switches_;
  const CriteriaParams params_;
  const BacktestOptions options_;
  const BacktestCallbacks& callbacks_;
  const bool index_ticked_;
  std::vector<ScreeningDates> dates_;
  BarRange weeks_ = {0, 0};
};

void Backtest::PlanDates() {
  for (int bar = options_.from_bar; bar <= options_.to_bar; ++bar) {
    dates_.push_back(DatesOfBar(market_, bar));
  }
  weeks_ = {kBarCount, 0};
  for (const ScreeningDates& d : dates_) {
    weeks_.from = std::min(weeks_.from, d.week);
    weeks_.to = std::max(weeks_.to, d.week);
  }
}

std::vector<RecordWork> Backtest::PrepareRecords(const std::vector<StockEntry>& entries) {
  // The order of the work does not change any result.
  std::vector<RecordWork> work(entries.size());
  std::atomic<size_t> next{0}, done{0};
  // `report`: the calling thread's worker, which also reports the progress, at most every 50 ms.
  const auto worker = [&](bool report) {
    // The folders a DataDir keeps open and lists are its own: one per thread.
    const DataDir data(market_.data.root());
    auto reported = std::chrono::steady_clock::now();
    for (size_t r = next++; r < entries.size() && !Stopped(); r = next++) {
      Prepare(data, work[r], entries[r]);
      ++done;
      if (report && std::chrono::steady_clock::now() - reported >= std::chrono::milliseconds(50)) {
        callbacks_.progress(static_cast<int>(done), static_cast<int>(entries.size()));
        reported = std::chrono::steady_clock::now();
      }
    }
  };
  const int threads = ThreadCount();
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker, false);
  worker(static_cast<bool>(callbacks_.progress));
  for (std::thread& t : pool) t.join();
  if (!Stopped() && callbacks_.progress) {
    callbacks_.progress(static_cast<int>(entries.size()), static_cast<int>(entries.size()));
  }
  return work;
}

void Backtest::Prepare(const DataDir& data, RecordWork& work, const StockEntry& entry) const {
  work.code = entry.code;
  work.name = DecodeCp932(TrimmedName(std::string_view(entry.name.data(), entry.name.size())));
  work.screened = IsScreenedCode(entry.code);
  if (!work.screened) return;
  work.days.resize(dates_.size());

  auto weekly = std::make_unique<PriceSeries>();
  if (Status s = LoadForRun(data, formats::kWeekly, entry.code, work.weekly_last_bar, *weekly);
      !s.ok()) {
    work.warnings.push_back(s.message());
  }
  if (work.in_order()) return;
  Series index{};
  ComputeTradingIndex(*weekly, index, weeks_);

  // The daily file loads over the weekly series, as in the run.
  work.daily_last_bar = work.weekly_last_bar;
  auto daily = std::make_unique<PriceSeries>(*weekly);
  if (Status s = LoadForRun(data, formats::kDaily, entry.code, work.daily_last_bar, *daily);
      !s.ok()) {
    work.warnings.push_back(s.message());
  }
  work.adj_close.assign(daily->AdjClose.begin(), daily->AdjClose.begin() + kBarCount + 1);
  work.adj_last_bar = daily->last_bar();
  SeriesIndicators indicators(*daily);
  const BarSpan index_weeks = TradingIndexWeeks(*weekly);
  for (size_t k = 0; k < dates_.size(); ++k) {
    PrepareDay(*weekly, index, index_weeks, *daily, indicators, k, work);
  }
}

void Backtest::PrepareDay(const PriceSeries& weekly, const Series& index, BarSpan index_weeks,
                          const PriceSeries& daily, CriteriaIndicators& indicators, size_t k,
                          RecordWork& work) const {
  const ScreeningDates& d = dates_[k];
  StockDay& day = work.days[k];
  day.close = daily.Close[d.bar];
  day.weekly_checks = PassesWeeklyChecks(weekly, d.week, index_ticked_);
  if (!day.weekly_checks) return;
  if (index_weeks.contains(d.week)) day.own_index = index[d.week];
  // The daily stage matters wherever the weekly stage may pass; where this stock does not write
  // the index, that depends on the stocks before.
  if (!day.own_index || IndexPasses(*day.own_index)) {
    day.daily_passes = DailyPasses(daily, d, indicators);
  }
}

bool Backtest::ScreenRecord(const DataDir& data, const RecordWork& w, const BacktestStore& store,
                            const BacktestStore::Record& record, size_t k, RunCarry& carry,
                            std::vector<double>& returns, float& close) const {
  if (w.in_order()) return ScreenInOrder(data, w, k, carry, returns, close);
  const StockDay& day = w.days[k];
  close = day.close;
  for (size_t h = 0; h < returns.size(); ++h) returns[h] = store.Return(record, k, h);
  // The loads the run makes, with the LastBars they left when they were made beforehand.
  carry.last_bar = w.weekly_last_bar;
  if (!day.weekly_checks) return false;
  if (!IndexPasses(carry.ReadTradingIndex(day.own_index))) return false;
  carry.last_bar = w.daily_last_bar;
  return day.daily_passes;
}

bool Backtest::ScreenInOrder(const DataDir& data, const RecordWork& w, size_t k, RunCarry& carry,
                             std::vector<double>& returns, float& close) const {
  const ScreeningDates& d = dates_[k];
  auto weekly = std::make_unique<PriceSeries>();
  LoadForRun(data, formats::kWeekly, w.code, carry.last_bar, *weekly);
  bool weekly_passes = false;
  if (PassesWeeklyChecks(*weekly, d.week, index_ticked_)) {
    Series index_work{};
    weekly_passes = IndexPasses(
        carry.ReadTradingIndex(OwnTradingIndex(ProductEngine(), *weekly, d.week, index_work)));
  }
  // The run loads the daily series over the weekly one after a passing weekly stage only; the
  // baseline's returns need it always, so its LastBar is handed on only then.
  float daily_last_bar = carry.last_bar;
  auto daily = std::make_unique<PriceSeries>();
  LoadForRun(data, formats::kDaily, w.code, daily_last_bar, *daily);
  for (size_t h = 0; h < options_.holds.size(); ++h) {
    returns[h] = ForwardReturnOf(*daily, d.bar, options_.holds[h]);
  }
  close = daily->Close[d.bar];
  if (!weekly_passes) return false;
  carry.last_bar = daily_last_bar;
  ComputedIndicators indicators(*daily);
  return DailyPasses(*daily, d, indicators);
}

void Backtest::ScreenDateRange(const DataDir& data, const std::vector<RecordWork>& work,
                               size_t first, size_t last, BacktestStore& store,
                               std::vector<std::vector<BacktestStore::Hit>>& hits,
                               std::vector<std::vector<BacktestHit>>& kept_hits,
                               std::vector<BacktestDate>& dates) const {
  const size_t holds = options_.holds.size();
  // What each date's pass has reached: the carry, and the sums of returns in universe order.
  struct DatePass {
    RunCarry carry;
    ReturnSums hit_sums, baseline_sums;
  };
  std::vector<DatePass> passes(
      last - first, DatePass{CarryAtRunStart(market_), ReturnSums(holds), ReturnSums(holds)});
  std::vector<double> returns(holds);
  uint32_t index = 0;  // the record's index in `store`
  for (const RecordWork& w : work) {
    if (!w.screened) continue;
    BacktestStore::Record& record = store.records[index++];
    for (size_t k = first; k < last; ++k) {
      DatePass& pass = passes[k - first];
      float close = 0;
      const bool hit = ScreenRecord(data, w, store, record, k, pass.carry, returns, close);
      if (w.in_order()) {
        std::copy(returns.begin(), returns.end(),
                  record.returns_by_date.begin() + static_cast<std::ptrdiff_t>(k * holds));
      }
      for (size_t h = 0; h < holds; ++h) {
        if (std::isnan(returns[h])) continue;
        pass.baseline_sums.Add(h, returns[h]);
      }
      if (!hit) continue;
      ++dates[k].hits;
      hits[k].push_back({static_cast<uint32_t>(k), index - 1, close});
      for (size_t h = 0; h < holds; ++h) {
        if (!std::isnan(returns[h])) pass.hit_sums.Add(h, returns[h]);
      }
      if (options_.keep_hits) kept_hits[k].push_back(store.HitOf(hits[k].back()));
    }
  }
  for (size_t k = first; k < last; ++k) {
    const DatePass& pass = passes[k - first];
    for (size_t h = 0; h < holds; ++h) {
      dates[k].hit_mean.push_back(pass.hit_sums.Mean(h));
      dates[k].baseline_mean.push_back(pass.baseline_sums.Mean(h));
    }
  }
}

void Backtest::ScreenDates(const std::vector<RecordWork>& work, const PriceSeries& reference,
                           BacktestStore& store, BacktestResult& result) const {
  const size_t count = dates_.size();
  std::vector<BacktestDate> dates(count);
  std::vector<std::vector<BacktestStore::Hit>> hits(count);
  std::vector<std::vector<BacktestHit>> kept_hits(count);
  for (size_t k = 0; k < count; ++k) {
    dates[k].bar = dates_[k].bar;
    dates[k].date = dates_[k].date;
  }
  // The dates split into one contiguous range per thread; each thread writes only its dates'
  // entries (and its dates' slices of the in-order records' returns).
  const size_t threads = std::min(count, static_cast<size_t>(ThreadCount()));
  const auto range = [&](size_t t) {
    const DataDir data(market_.data.root());
    ScreenDateRange(data, work, count * t / threads, count * (t + 1) / threads, store, hits,
                    kept_hits, dates);
  };
  std::vector<std::thread> pool;
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(range, t);
  if (threads > 0) range(0);
  for (std::thread& t : pool) t.join();

  for (size_t k = 0; k < count; ++k) {
    for (size_t h = 0; h < options_.holds.size(); ++h) {
      // The reference's return is kept in single precision.
      const float r = ForwardReturnOf(reference, dates_[k].bar, options_.holds[h]);
      dates[k].reference.push_back(std::isnan(r) ? std::nullopt : ForwardReturn(r));
    }
    store.hits.insert(store.hits.end(), hits[k].begin(), hits[k].end());
    std::vector<BacktestStore::Hit>().swap(hits[k]);
    std::move(kept_hits[k].begin(), kept_hits[k].end(), std::back_inserter(result.hits));
    std::vector<BacktestHit>().swap(kept_hits[k]);
  }
  result.dates = std::move(dates);
}

StatusOr<BacktestResult> Backtest::Go(const std::vector<StockEntry>& entries) {
  PlanDates();
  std::vector<RecordWork> work = PrepareRecords(entries);
  if (Stopped()) return Status::Error(StatusKind::kInterrupted, "the backtest was stopped");
  for (const RecordWork& w : work) {
    for (const std::string& message : w.warnings) {
      if (callbacks_.warning) callbacks_.warning(message);
    }
  }
  auto reference = std::make_unique<PriceSeries>();
  LoadPriceSeries(market_.data, formats::kDaily, formats::kReferenceCode, *reference);
  AdjustForSplits(*reference);

  auto store = std::make_shared<BacktestStore>();
  store->holds = options_.holds;
  for (const ScreeningDates& d : dates_) {
    store->bars.push_back(d.bar);
    store->dates.push_back(d.date);
  }
  for (RecordWork& w : work) {
    if (!w.screened) continue;
    BacktestStore::Record& record = store->records.emplace_back();
    record.code = RoundHalfEven(w.code);
    record.name = w.name;
    record.adj_close = std::move(w.adj_close);
    record.last_bar = w.adj_last_bar;
    if (w.in_order()) record.returns_by_date.assign(dates_.size() * options_.holds.size(), NAN);
  }

  BacktestResult result;
  result.holds = options_.holds;
  result.hits_kept = options_.keep_hits;
  ScreenDates(work, *reference, *store, result);
  result.store = std::move(store);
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
  // The first bar after those periods where a stock whose daily and weekly bars start at bar 1
  // has the history of both stages.
  int from = static_cast<int>(std::ceil(longest)) + 1;
  while (from <= options.to_bar &&
         !(HasHistory(1, from) && HasHistory(1, DatesOfBar(market, from).week))) {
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
  // The universe this backtest built, whatever another run makes of the work file meanwhile.
  const std::vector<StockEntry>& entries = universe.entries;

  Backtest backtest(market, settings, *params, options, callbacks);
  auto result = backtest.Go(entries);
  if (!result.ok()) return result;
  result->universe_records = static_cast<int>(entries.size());
  result->universe_failed = failed || universe.failed;
  return result;
}

size_t HitCount(const BacktestResult& result) {
  return result.hits_kept || !result.store ? result.hits.size() : result.store->hits.size();
}

void ForEachHit(const BacktestResult& result,
                const std::function<void(const BacktestHit&)>& visit) {
  if (result.hits_kept || !result.store) {
    for (const BacktestHit& hit : result.hits) visit(hit);
    return;
  }
  for (const BacktestStore::Hit& hit : result.store->hits) visit(result.store->HitOf(hit));
}

void ForEachHitReturn(const BacktestResult& result, size_t h,
                      const std::function<void(double)>& visit) {
  if (result.hits_kept || !result.store) {
    for (const BacktestHit& hit : result.hits) {
      if (h < hit.returns.size() && hit.returns[h]) visit(*hit.returns[h]);
    }
    return;
  }
  const BacktestStore& store = *result.store;
  for (const BacktestStore::Hit& hit : store.hits) {
    const double r = store.Return(store.records[hit.record], hit.date, h);
    if (!std::isnan(r)) visit(r);
  }
}

void ForEachBaselineReturn(const BacktestResult& result, size_t h,
                           const std::function<void(float)>& visit) {
  if (!result.store) {
    if (h < result.baseline_returns.size()) {
      for (const float r : result.baseline_returns[h]) visit(r);
    }
    return;
  }
  const BacktestStore& store = *result.store;
  for (size_t k = 0; k < store.bars.size(); ++k) {
    for (const BacktestStore::Record& record : store.records) {
      const double r = store.Return(record, k, h);
      if (!std::isnan(r)) visit(static_cast<float>(r));
    }
  }
}

ReturnStats StatsOf(std::vector<double> returns) { return StatsInPlace(returns); }

ReturnStats StatsInPlace(std::vector<double>& returns) {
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
