/*
 * Condenses a backtest result into totals, per-period return statistics and per-month means, and
 * derives a one-bar equity curve and a copy narrowed to one stock. The hits are read through
 * ForEachHit and its return variants, each pass walking them in order; HitsOfStock alone copies
 * the matching hits. Position h indexes result.holds, each date's return vectors and each hit's
 * returns alike.
 */
#include "analysis/backtest_summary.h"

#include <algorithm>
#include <map>

namespace korvane {

BacktestSummary SummarizeBacktest(const BacktestResult& result) {
  BacktestSummary summary;
  const size_t holds = result.holds.size();
  summary.dates = static_cast<int>(result.dates.size());
  summary.hits = static_cast<int>(HitCount(result));
  // With no dates, dates, hits and the per-date figures stay 0, and no division by zero occurs.
  if (!result.dates.empty()) {
    summary.first_date = result.dates.front().date;
    summary.last_date = result.dates.back().date;
    // Only the hit counts of the two dates found are used.
    const auto [least, most] = std::minmax_element(
        result.dates.begin(), result.dates.end(),
        [](const BacktestDate& a, const BacktestDate& b) { return a.hits < b.hits; });
    summary.hits_per_date_min = least->hits;
    summary.hits_per_date_max = most->hits;
    // For example, 30 hits over 12 dates give 2.5.
    summary.hits_per_date_mean = static_cast<double>(summary.hits) / summary.dates;
  }

  std::vector<double> values;
  for (size_t h = 0; h < holds; ++h) {
    HoldSummary hold;
    hold.hold = result.holds[h];
    // One holding period's returns at a time, so that memory holds one period's values; the
    // vector's memory serves every period.
    values.clear();
    ForEachHitReturn(result, h, [&](double r) { values.push_back(r); });
    hold.hits = StatsInPlace(values);
    values.clear();
    // Baseline returns arrive as float and are widened into the shared double vector.
    ForEachBaselineReturn(result, h, [&](float r) { values.push_back(r); });
    hold.baseline = StatsInPlace(values);
    values.clear();
    for (const BacktestDate& date : result.dates) {
      // Dates without a reference return are left out of its statistics.
      if (date.reference[h]) values.push_back(*date.reference[h]);
    }
    hold.reference = StatsInPlace(values);
    summary.holds.push_back(hold);
  }

  // Months: the hits' sums per month, added in hit order, then one walk over the dates.
  struct Sums {
    std::vector<double> sum;
    std::vector<int> count;
  };
  std::map<int32_t, Sums> hit_sums;
  ForEachHit(result, [&](const BacktestHit& hit) {
    // Dividing by 100 drops the day: 20240315 falls in month 202403.
    Sums& sums = hit_sums[hit.date / 100];
    // A month's vectors are sized on its first hit.
    if (sums.sum.empty()) {
      sums.sum.assign(holds, 0);
      sums.count.assign(holds, 0);
    }
    for (size_t h = 0; h < holds; ++h) {
      if (!hit.returns[h]) continue;
      sums.sum[h] += *hit.returns[h];
      ++sums.count[h];
    }
  });
  // Consecutive dates of one month form one row, so months are in date order only as far as the
  // dates are.
  for (size_t k = 0; k < result.dates.size();) {
    const int32_t month = result.dates[k].date / 100;
    MonthSummary row;
    row.month = month;
    std::vector<double> hit_sum(holds, 0), base_sum(holds, 0);
    std::vector<int> hit_count(holds, 0), base_count(holds, 0);
    // A month without hits keeps zero counts, so its hit means come out empty.
    if (const auto found = hit_sums.find(month); found != hit_sums.end()) {
      hit_sum = found->second.sum;
      hit_count = found->second.count;
    }
    for (; k < result.dates.size() && result.dates[k].date / 100 == month; ++k) {
      const BacktestDate& date = result.dates[k];
      ++row.dates;
      row.hits += date.hits;
      for (size_t h = 0; h < holds; ++h) {
        if (!date.baseline_mean[h]) continue;
        base_sum[h] += *date.baseline_mean[h];
        ++base_count[h];
      }
    }
    for (size_t h = 0; h < holds; ++h) {
      // Hit means weigh each hit equally; baseline means weigh each date equally. Baseline means
      // of 0.01 and 0.03 on two dates give 0.02.
      row.hit_mean.push_back(hit_count[h] ? std::optional(hit_sum[h] / hit_count[h])
                                          : std::nullopt);
      row.baseline_mean.push_back(base_count[h] ? std::optional(base_sum[h] / base_count[h])
                                                : std::nullopt);
    }
    summary.months.push_back(std::move(row));
  }
  return summary;
}

std::vector<EquityPoint> CumulativeReturns(const BacktestResult& result) {
  std::vector<EquityPoint> points;
  // The curve needs a holding period of 1; without it the result is empty.
  const auto one = std::find(result.holds.begin(), result.holds.end(), 1);
  if (one == result.holds.end()) return points;
  const size_t h = static_cast<size_t>(one - result.holds.begin());
  EquityPoint value;
  for (const BacktestDate& date : result.dates) {
    // The last dates have no next bar yet: the curve ends where the returns end.
    if (!date.baseline_mean[h]) continue;
    value.date = date.date;
    // A date without hits leaves the portfolio unchanged; a hit mean of 0.02 turns 1 into 1.02.
    if (date.hit_mean[h]) value.portfolio *= 1 + *date.hit_mean[h];
    value.baseline *= 1 + *date.baseline_mean[h];
    points.push_back(value);
  }
  return points;
}

BacktestResult HitsOfStock(const BacktestResult& result, int code) {
  BacktestResult narrowed = result;
  narrowed.hits.clear();
  narrowed.hits_kept = true;
  std::vector<BacktestHit> all;
  ForEachHit(result, [&](const BacktestHit& hit) {
    if (hit.code == code) all.push_back(hit);
  });
  const size_t holds = result.holds.size();
  auto hit = all.begin();
  for (BacktestDate& date : narrowed.dates) {
    std::vector<double> sum(holds, 0);
    std::vector<int> count(holds, 0);
    // Counts and means are rebuilt from this stock's hits alone, so a date where it has none gets
    // 0 hits and empty means.
    date.hits = 0;
    // Hits come by date, in the dates' order.
    for (; hit != all.end() && hit->date == date.date; ++hit) {
      ++date.hits;
      for (size_t h = 0; h < holds && h < hit->returns.size(); ++h) {
        if (!hit->returns[h]) continue;
        sum[h] += *hit->returns[h];
        ++count[h];
      }
      narrowed.hits.push_back(*hit);
    }
    for (size_t h = 0; h < holds && h < date.hit_mean.size(); ++h) {
      date.hit_mean[h] = count[h] ? ForwardReturn(sum[h] / count[h]) : std::nullopt;
    }
  }
  return narrowed;
}

}  // namespace korvane
