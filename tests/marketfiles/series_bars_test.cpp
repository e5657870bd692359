#include "marketfiles/series_bars.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "data/formats.h"
#include "marketfiles/calendar_dates.h"
#include "marketfiles/periods.h"

namespace korvane {
namespace {

using formats::kMonthly;
using formats::kWeekly;

// Each percentage worked out by hand: 100 x ((1 + a / 100) x (1 + b / 100) - 1), then rounded.
TEST(CombineSplits, PercentagesOfTwoSplitsInARow) {
  const struct {
    int16_t a, b, combined;
    const char* why;
  } cases[] = {
      {0, 100, 100, "no split before: the second as it is"},
      {100, 0, 100, "no split after: the first as it is"},
      {100, 10, 120, "2 x 1.1 is 2.2000000000000002 in double: 120.00000000000003 rounds to 120"},
      {10, 10, 21, "1.1 x 1.1 is 1.2100000000000002 in double: 21.000000000000018 rounds to 21"},
      {100, 100, 300, "2 x 2 = 4 shares for one"},
      {300, -50, 100, "4 x 0.5 = 2: a reverse split after a 1:4 split"},
      {-50, 100, 0, "0.5 x 2 = 1: the two cancel"},
      {50, 25, 88, "1.5 x 1.25 = 1.875 exactly: 87.5 is a half and goes away from zero"},
      {-50, -25, -63, "0.5 x 0.75 = 0.375 exactly: -62.5 goes away from zero"},
      {-90, -90, -99, "0.1 x 0.1 = 0.010000000000000002: -98.99999999999999 rounds to -99"},
      {10000, 10000, 32767, "101 x 101 - 1 = 10200: 1020000 is held at the largest int16"},
  };
  for (const auto& c : cases) EXPECT_EQ(CombineSplits(c.a, c.b), c.combined) << c.why;
}

SeriesBar Bar(float open, float high, float low, float close, double volume, int16_t split = 0) {
  return {open, high, low, close, volume, split};
}

struct Day {
  int date;  // YYYYMMDD
  SeriesBar bar;
};

struct DatedBar {
  int date;  // YYYYMMDD of the period's bar
  SeriesBar bar;
};

// The bars of `period` over `days`, each gathering its days oldest first by AddDayToBar: how the
// sample market and the importer form weekly and monthly bars from daily ones.
std::vector<DatedBar> Fold(int period, const std::vector<Day>& days) {
  std::vector<int> numbers;
  for (const Day& day : days) numbers.push_back(DaysFromYyyymmdd(day.date));
  std::vector<DatedBar> bars;
  for (const PeriodBar& period_bar : GroupTradingDays(numbers, period)) {
    SeriesBar bar;
    for (int d = period_bar.first; d <= period_bar.last; ++d)
      AddDayToBar(bar, days[static_cast<size_t>(d)].bar);
    bars.push_back({period_bar.date, bar});
  }
  return bars;
}

// The floats nearest to quotients that are not exact in binary, worked out by hand:
// 1000 / 3 = 333.333..., between 10922666 and 10922667 steps of 2^-15: 10922667 x 2^-15.
constexpr float k1000Over3 = 333.333343505859375f;
// 1030 / 3 = 343.333...: 11250347 x 2^-15.
constexpr float k1030Over3 = 343.333343505859375f;
// 1000 / 1.1 = 909.0909...: 14894545 x 2^-14.
constexpr float k1000Over1_1 = 909.09088134765625f;

// Hand-worked weeks and months of daily bars with splits. In each fold, a split day first divides
// the prices gathered so far by 1 + p / 100, then the day joins the bar: the open of the first
// day, the highest high, the lowest low, the latest close, the sum of the volumes.
TEST(AddDayToBar, WeeksAndMonthsWithSplits) {
  const SeriesBar no_trade;  // a day without trading
  const struct {
    const char* name;
    int period;
    std::vector<Day> days;
    std::vector<DatedBar> bars;
  } cases[] = {
      {"split on the first day of a week: the bar is still empty, nothing to divide",
       kWeekly,
       {{20260710, Bar(1000, 1020, 990, 1010, 100)},    // Friday
        {20260713, Bar(505, 510, 500, 508, 300, 100)},  // Monday, 1:2
        {20260714, Bar(508, 512, 506, 510, 200)}},      // Tuesday
       {{20260711, Bar(1000, 1020, 990, 1010, 100)},    // the week before keeps its prices
        {20260718, Bar(505, 512, 500, 510, 500, 100)}}},
      {"split on a middle day of a week: Monday and Tuesday halved, a day without trading",
       kWeekly,
       {{20260713, Bar(1000, 1020, 990, 1010, 100)},
        {20260714, Bar(1010, 1030, 1000, 1020, 100)},   // so far 1000 1030 990 1020
        {20260715, Bar(512, 520, 505, 515, 400, 100)},  // halved: 500 515 495 510
        {20260716, no_trade},
        {20260717, Bar(515, 518, 510, 516, 100.25)}},
       {{20260718, Bar(500, 520, 495, 516, 700.25, 100)}}},
      {"1:3 split on the last day of a week: thirds that are not exact in binary",
       kWeekly,
       {{20260713, Bar(1000, 1030, 990, 1020, 100)},
        {20260717, Bar(338, 343, 336, 342, 900, 200)},  // 1000/3 1030/3 990/3=330 1020/3=340
        {20260720, Bar(350, 352, 347, 351, 100)}},
       {{20260718, Bar(k1000Over3, k1030Over3, 330, 342, 1000, 200)},
        {20260725, Bar(350, 352, 347, 351, 100)}}},
      // A data API gives this split as the factor 0.909091; the percentage 10 divides by 1.1.
      // 1100 / 1.1 is 999.9999999999999 in double (1.1 is stored a little above 1.1) and
      // 1111 / 1.1 is 1009.9999999999999, but both round to whole floats. Multiplying by
      // 0.909091 instead would give 1000.0001220703125.
      {"1:1.1 split in the middle of a week",
       kWeekly,
       {{20260713, Bar(1100, 1111, 1000, 1089, 100)},
        {20260714, Bar(1001, 1005, 950, 1003, 200, 10)}},  // 1000 1010 909.09 990
       {{20260718, Bar(1000, 1010, k1000Over1_1, 1003, 300, 10)}}},
      {"two splits in one week, 1:2 then 1:1.1",
       kWeekly,
       {{20260713, Bar(2200, 2420, 2090, 2310, 100)},
        {20260714, Bar(1155, 1210, 1100, 1188, 100, 100)},  // halved: 1100 1210 1045 1155
        {20260715, no_trade},
        {20260716, Bar(1089, 1100, 1078, 1089, 100, 10)}},  // /1.1: 1000 1100 950 1080
       {{20260718, Bar(1000, 1100, 950, 1089, 300, 120)}}},
      {"a week across the year end takes the December split",
       kWeekly,
       {{20251229, Bar(1000, 1010, 990, 1000, 100)},
        {20251230, Bar(500, 505, 495, 502, 100, 100)},  // halved: 500 505 495 500
        {20260102, Bar(502, 510, 500, 508, 100)}},
       {{20260103, Bar(500, 510, 495, 508, 300, 100)}}},
      {"the same days by month: December's bar has the split, January's does not",
       kMonthly,
       {{20251229, Bar(1000, 1010, 990, 1000, 100)},
        {20251230, Bar(500, 505, 495, 502, 100, 100)},
        {20260102, Bar(502, 510, 500, 508, 100)}},
       {{20251231, Bar(500, 505, 495, 502, 200, 100)}, {20260131, Bar(502, 510, 500, 508, 100)}}},
      {"split on the first trading day of a month",
       kMonthly,
       {{20260630, Bar(1000, 1020, 990, 1010, 100)},
        {20260701, Bar(505, 510, 500, 508, 300, 100)},
        {20260702, Bar(508, 512, 506, 510, 200)}},
       {{20260630, Bar(1000, 1020, 990, 1010, 100)},
        {20260731, Bar(505, 512, 500, 510, 500, 100)}}},
      {"the same days by week: they share a week, so the Tuesday is halved",
       kWeekly,
       {{20260630, Bar(1000, 1020, 990, 1010, 100)},
        {20260701, Bar(505, 510, 500, 508, 300, 100)},
        {20260702, Bar(508, 512, 506, 510, 200)}},
       {{20260704, Bar(500, 512, 495, 510, 600, 100)}}},
      {"1:4 split in the middle of a month, over several weeks",
       kMonthly,
       {{20260701, Bar(800, 820, 790, 810, 100)},
        {20260710, Bar(810, 830, 800, 820, 100)},       // so far 800 830 790 820
        {20260715, Bar(205, 210, 200, 206, 400, 300)},  // quartered: 200 207.5 197.5 205
        {20260729, Bar(206, 215, 204, 214, 100)}},
       {{20260731, Bar(200, 215, 197.5, 214, 700, 300)}}},
      {"2:1 reverse split on the last trading day of a month",
       kMonthly,
       {{20260729, Bar(1000, 1050, 980, 1040, 100)},
        {20260730, Bar(1040, 1060, 1030, 1050, 100)},      // so far 1000 1060 980 1050
        {20260731, Bar(2100, 2110, 2080, 2100, 50, -50)},  // doubled: 2000 2120 1960 2100
        {20260803, Bar(2100, 2120, 2090, 2110, 60)}},
       {{20260731, Bar(2000, 2120, 1960, 2100, 250, -50)},
        {20260831, Bar(2100, 2120, 2090, 2110, 60)}}},
      {"three splits in one month: 1:2, 1:2 and 2:1 come to 1:2",
       kMonthly,
       {{20260601, Bar(4000, 4100, 3900, 4000, 100)},
        {20260608, Bar(2000, 2060, 1980, 2040, 100, 100)},   // halved: 2000 2050 1950 2000
        {20260615, Bar(1020, 1030, 1010, 1025, 100, 100)},   // halved: 1000 1030 975 1020
        {20260622, Bar(2050, 2070, 2040, 2060, 100, -50)}},  // doubled: 2000 2060 1950 2050
       {{20260630, Bar(2000, 2070, 1950, 2060, 400, 100)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<DatedBar> bars = Fold(c.period, c.days);
    ASSERT_EQ(bars.size(), c.bars.size());
    for (size_t b = 0; b < bars.size(); ++b) {
      EXPECT_EQ(bars[b].date, c.bars[b].date);
      const SeriesBar& got = bars[b].bar;
      const SeriesBar& want = c.bars[b].bar;
      EXPECT_EQ(got.open, want.open) << "bar " << b;
      EXPECT_EQ(got.high, want.high) << "bar " << b;
      EXPECT_EQ(got.low, want.low) << "bar " << b;
      EXPECT_EQ(got.close, want.close) << "bar " << b;
      EXPECT_EQ(got.volume, want.volume) << "bar " << b;
      EXPECT_EQ(got.split, want.split) << "bar " << b;
    }
  }
}

// A bar read back from its file takes further days as if they had come with the first ones.
TEST(AddDayToBar, ABarReadBackTakesFurtherDaysAlike) {
  const std::vector<SeriesBar> days = {Bar(1000, 1030, 990, 1020, 100),
                                       Bar(338, 343, 336, 342, 900, 200),
                                       Bar(340, 345, 335, 344, 50.5)};
  SeriesBar at_once;
  for (const SeriesBar& day : days) AddDayToBar(at_once, day);
  SeriesBar first_two;
  AddDayToBar(first_two, days[0]);
  AddDayToBar(first_two, days[1]);
  std::string record;
  AppendSeriesRecord(record, first_two);
  SeriesBar resumed = DecodeSeriesFile(record)[0];
  AddDayToBar(resumed, days[2]);
  EXPECT_EQ(resumed, at_once);
  EXPECT_EQ(at_once, Bar(k1000Over3, 345, 330, 344, 1050.5, 200));
}

}  // namespace
}  // namespace korvane
