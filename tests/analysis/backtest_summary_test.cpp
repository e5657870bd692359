#include "analysis/backtest_summary.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Three dates over a month end, holding periods 1 and 5; the last date has no one-bar return yet.
BacktestResult SmallBacktest() {
  BacktestResult r;
  r.holds = {1, 5};
  auto date = [](int32_t d, int hits, ForwardReturn hit1, ForwardReturn base1, ForwardReturn ref1) {
    BacktestDate x;
    x.date = d;
    x.hits = hits;
    x.hit_mean = {hit1, std::nullopt};
    x.baseline_mean = {base1, std::nullopt};
    x.reference = {ref1, std::nullopt};
    return x;
  };
  r.dates = {date(20260130, 2, 0.10, 0.01, 0.02), date(20260202, 0, std::nullopt, -0.02, -0.01),
             date(20260203, 1, std::nullopt, std::nullopt, std::nullopt)};
  auto hit = [](int32_t d, int code, ForwardReturn r1, ForwardReturn r5) {
    BacktestHit h;
    h.date = d;
    h.code = code;
    h.returns = {r1, r5};
    return h;
  };
  r.hits = {hit(20260130, 1301, 0.05, 0.2), hit(20260130, 7203, 0.15, std::nullopt),
            hit(20260203, 9984, std::nullopt, std::nullopt)};
  r.baseline_returns = {{0.01f, -0.02f, 0.03f}, {}};
  return r;
}

TEST(BacktestSummary, CountsStatsAndMonths) {
  const BacktestSummary s = SummarizeBacktest(SmallBacktest());
  EXPECT_EQ(s.dates, 3);
  EXPECT_EQ(s.first_date, 20260130);
  EXPECT_EQ(s.last_date, 20260203);
  EXPECT_EQ(s.hits, 3);
  EXPECT_DOUBLE_EQ(s.hits_per_date_mean, 1.0);
  EXPECT_EQ(s.hits_per_date_min, 0);
  EXPECT_EQ(s.hits_per_date_max, 2);

  ASSERT_EQ(s.holds.size(), 2u);
  EXPECT_EQ(s.holds[0].hold, 1);
  EXPECT_EQ(s.holds[0].hits.count, 2);  // the hit without a return is left out
  EXPECT_DOUBLE_EQ(s.holds[0].hits.mean, 0.10);
  EXPECT_DOUBLE_EQ(s.holds[0].hits.positive_share, 1.0);
  EXPECT_EQ(s.holds[0].baseline.count, 3);
  EXPECT_FLOAT_EQ(static_cast<float>(s.holds[0].baseline.median), 0.01f);
  EXPECT_EQ(s.holds[0].reference.count, 2);
  EXPECT_DOUBLE_EQ(s.holds[0].reference.positive_share, 0.5);
  EXPECT_EQ(s.holds[1].hits.count, 1);
  EXPECT_EQ(s.holds[1].baseline.count, 0);

  ASSERT_EQ(s.months.size(), 2u);
  EXPECT_EQ(s.months[0].month, 202601);
  EXPECT_EQ(s.months[0].dates, 1);
  EXPECT_EQ(s.months[0].hits, 2);
  EXPECT_DOUBLE_EQ(s.months[0].hit_mean[0].value(), 0.10);
  EXPECT_DOUBLE_EQ(s.months[0].hit_mean[1].value(), 0.2);
  EXPECT_EQ(s.months[1].month, 202602);
  EXPECT_EQ(s.months[1].dates, 2);
  EXPECT_EQ(s.months[1].hits, 1);
  EXPECT_FALSE(s.months[1].hit_mean[0].has_value());
  EXPECT_DOUBLE_EQ(s.months[1].baseline_mean[0].value(), -0.02);
}

TEST(BacktestSummary, EmptyBacktest) {
  BacktestResult r;
  r.holds = {1};
  r.baseline_returns = {{}};
  const BacktestSummary s = SummarizeBacktest(r);
  EXPECT_EQ(s.dates, 0);
  EXPECT_EQ(s.hits, 0);
  EXPECT_TRUE(s.months.empty());
  EXPECT_TRUE(CumulativeReturns(r).empty());
}

TEST(CumulativeReturns, CompoundsOneBarReturnsAndHoldsCashWithoutHits) {
  const std::vector<EquityPoint> points = CumulativeReturns(SmallBacktest());
  ASSERT_EQ(points.size(), 2u);  // the last date has no next bar yet
  EXPECT_EQ(points[0].date, 20260130);
  EXPECT_DOUBLE_EQ(points[0].portfolio, 1.10);
  EXPECT_DOUBLE_EQ(points[0].baseline, 1.01);
  EXPECT_DOUBLE_EQ(points[1].portfolio, 1.10);  // no hits: in cash
  EXPECT_DOUBLE_EQ(points[1].baseline, 1.01 * 0.98);

  BacktestResult without_one = SmallBacktest();
  without_one.holds = {2, 5};
  EXPECT_TRUE(CumulativeReturns(without_one).empty());
}

// One stock's hits: the dates stay, their hit counts and means are its own; the baseline stays.
TEST(HitsOfStock, NarrowsTheHitsAndTheirMeans) {
  BacktestResult r = SmallBacktest();
  // A code listed twice in a code table is a hit twice on a date.
  BacktestHit twice = r.hits[0];
  twice.returns = {0.25, std::nullopt};
  r.hits.insert(r.hits.begin() + 1, twice);

  const BacktestResult narrowed = HitsOfStock(r, 1301);
  ASSERT_EQ(narrowed.hits.size(), 2u);
  EXPECT_EQ(narrowed.hits[0].code, 1301);
  ASSERT_EQ(narrowed.dates.size(), 3u);
  EXPECT_EQ(narrowed.dates[0].hits, 2);
  EXPECT_EQ(narrowed.dates[0].hit_mean[0], (0.05 + 0.25) / 2);
  EXPECT_EQ(narrowed.dates[0].hit_mean[1], 0.2);  // the one hit with a five-bar return
  EXPECT_EQ(narrowed.dates[2].hits, 0);
  EXPECT_EQ(narrowed.dates[2].hit_mean[0], std::nullopt);
  for (size_t d = 0; d < r.dates.size(); ++d) {
    EXPECT_EQ(narrowed.dates[d].baseline_mean, r.dates[d].baseline_mean);
    EXPECT_EQ(narrowed.dates[d].reference, r.dates[d].reference);
  }
  EXPECT_EQ(narrowed.baseline_returns, r.baseline_returns);
  EXPECT_EQ(SummarizeBacktest(narrowed).hits, 2);

  const BacktestResult none = HitsOfStock(r, 4444);
  EXPECT_TRUE(none.hits.empty());
  EXPECT_EQ(none.dates[0].hits, 0);
  EXPECT_EQ(none.dates[0].hit_mean[0], std::nullopt);
}

}  // namespace
}  // namespace korvane
