#include "analysis/backtest_summary.h"

#include <algorithm>

namespace korvane {

BacktestSummary SummarizeBacktest(const BacktestResult& result) {
  BacktestSummary summary;
  const size_t holds = result.holds.size();
  summary.dates = static_cast<int>(result.dates.size());
  summary.hits = static_cast<int>(result.hits.size());
  if (!result.dates.empty()) {
    summary.first_date = result.dates.front().date;
    summary.last_date = result.dates.back().date;
    const auto [least, most] = std::minmax_element(
        result.dates.begin(), result.dates.end(),
        [](const BacktestDate& a, const BacktestDate& b) { return a.hits < b.hits; });
    summary.hits_per_date_min = least->hits;
    summary.hits_per_date_max = most->hits;
    summary.hits_per_date_mean = static_cast<double>(summary.hits) / summary.dates;
  }

  for (size_t h = 0; h < holds; ++h) {
    HoldSummary hold;
    hold.hold = result.holds[h];
    std::vector<double> values;
    for (const BacktestHit& hit : result.hits) {
      if (hit.returns[h]) values.push_back(*hit.returns[h]);
    }
    hold.hits = StatsOf(std::move(values));
    hold.baseline = StatsOf(
        std::vector<double>(result.baseline_returns[h].begin(), result.baseline_returns[h].end()));
    values.clear();
    for (const BacktestDate& date : result.dates) {
      if (date.reference[h]) values.push_back(*date.reference[h]);
    }
    hold.reference = StatsOf(std::move(values));
    summary.holds.push_back(hold);
  }

  // Months: the dates and hits are both in date order, so one walk over each.
  auto hit = result.hits.begin();
  for (size_t k = 0; k < result.dates.size();) {
    const int32_t month = result.dates[k].date / 100;
    MonthSummary row;
    row.month = month;
    std::vector<double> hit_sum(holds, 0), base_sum(holds, 0);
    std::vector<int> hit_count(holds, 0), base_count(holds, 0);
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
    for (; hit != result.hits.end() && hit->date / 100 == month; ++hit) {
      for (size_t h = 0; h < holds; ++h) {
        if (!hit->returns[h]) continue;
        hit_sum[h] += *hit->returns[h];
        ++hit_count[h];
      }
    }
    for (size_t h = 0; h < holds; ++h) {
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
  const auto one = std::find(result.holds.begin(), result.holds.end(), 1);
  if (one == result.holds.end()) return points;
  const size_t h = static_cast<size_t>(one - result.holds.begin());
  EquityPoint value;
  for (const BacktestDate& date : result.dates) {
    // The last dates have no next bar yet: the curve ends where the returns end.
    if (!date.baseline_mean[h]) continue;
    value.date = date.date;
    if (date.hit_mean[h]) value.portfolio *= 1 + *date.hit_mean[h];
    value.baseline *= 1 + *date.baseline_mean[h];
    points.push_back(value);
  }
  return points;
}

BacktestResult HitsOfStock(const BacktestResult& result, int code) {
  BacktestResult narrowed = result;
  narrowed.hits.clear();
  const size_t holds = result.holds.size();
  auto hit = result.hits.begin();
  for (BacktestDate& date : narrowed.dates) {
    std::vector<double> sum(holds, 0);
    std::vector<int> count(holds, 0);
    date.hits = 0;
    // Hits come by date, in the dates' order.
    for (; hit != result.hits.end() && hit->date == date.date; ++hit) {
      if (hit->code != code) continue;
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
