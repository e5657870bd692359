/*
 * Pins the whole-series computation to values from an independent computation of one fixed 300-bar
 * weekly series. GoldenSeries builds that series from its own generator, and ComputeGolden runs
 * both the component and the index computations on it. One test compares twelve sample bars value
 * by value. Another checks every slot of all ten series through a bit-pattern fingerprint. A third
 * shortens LastBar to check which slots the index call writes.
 */
#include "tradingindex/trading_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tradingindex/components.h"

namespace korvane {
namespace {

// A weekly stock series of 300 bars: bars 1 to 20 before the first trade, a suspended bar 200
// (prices 0, volume 1), an integer random walk otherwise, divided by 1.1 before bar 150 as a split
// adjustment would; volumes with one decimal.
PriceSeries GoldenSeries() {
  // next(n) steps a linear congruential generator from a fixed state and returns its upper bits
  // reduced to 0..n-1, so the series is identical on every run.
  uint64_t state = 20240601;
  auto next = [&state](uint64_t n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int64_t>((state >> 33) % n);
  };
  PriceSeries s;
  s.LastBar = 300;
  int64_t price = 500;
  for (int i = 1; i <= 300; ++i) {
    // Bars skipped below keep this volume of 1 and get no prices.
    s.Volume[i] = 1.0;
    if (i <= 20 || i == 200) continue;
    // Each step moves the price by -20..20, and the floor of 50 keeps it positive.
    price += next(41) - 20;
    if (price < 50) price = 50;
    const int64_t open = price + next(21) - 10;
    const int64_t close = price;
    const int64_t high = std::max(open, close) + next(15);
    const int64_t low = std::min(open, close) - next(15);
    // Volumes run from 0.1 to 50000.0 in steps of 0.1.
    s.Volume[i] = static_cast<double>(next(500000) + 1) / 10.0;
    // Bars 149, 150 and 151, sampled below, straddle this change of divisor.
    const double divisor = i < 150 ? 1.1 : 1.0;
    s.AdjOpen[i] = ToFloat(open / divisor);
    s.AdjHigh[i] = ToFloat(high / divisor);
    s.AdjLow[i] = ToFloat(low / divisor);
    s.AdjClose[i] = ToFloat(close / divisor);
  }
  return s;
}

// FNV-1a over the bytes of every slot's bit pattern.
uint64_t Fingerprint(const Series& series) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (float value : series) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Shifting the integer takes its bytes low first, whatever the host byte order.
    for (int k = 0; k < 4; ++k) {
      h ^= (bits >> (8 * k)) & 0xff;
      h *= 0x100000001b3ULL;
    }
  }
  return h;
}

struct Golden {
  const TradingIndexComponents components;
  const Series index;
};

Golden ComputeGolden() {
  const PriceSeries s = GoldenSeries();
  TradingIndexComponents components;
  ComputeTradingIndexComponents(s, components);
  // The index is zero-initialized, so bars below 31 keep 0, as the rows for bars 13, 15 and 27
  // expect.
  Series index{};
  ComputeTradingIndex(s, index);
  return {components, index};
}

// Values from an independent computation of the same series.
TEST(TradingIndexTest, GoldenSeriesSampleBars) {
  struct Row {
    int bar;
    float values[10];  // the nine components in order, then the index
  };
  const Row rows[] = {
      {13, {0, 0, 0, 0, 0, 0, 0, -70.0000076f, -100, 0}},
      {15, {100, 0, 0, 0, 0, 0, 0, -70.0000076f, -100, 0}},
      {27,
       {96.6192245f, 41.6666679f, 1.96912396f, 114.518761f, 0.964508355f, 0, 267.71936f, 77.5f,
        -79.1828842f, 0}},
      {31,
       {96.4824142f, 58.3333321f, 3.23472142f, 45.4190102f, 1.14434791f, -0.180504873f, 145.784378f,
        15.8333359f, -98.2321167f, 70.0604782f}},
      {60,
       {31.9727707f, 25, -5.00157309f, -4.26351881f, -3.70814347f, 76.9230881f, -6.78433275f,
        -89.1666641f, 8.77068329f, 31.598938f}},
      {149,
       {79.7687836f, 75, 7.2068615f, 0.580048859f, 6.1122613f, 8.39694691f, 13.4201679f, 97.5f,
        -34.2113686f, 75.1137085f}},
      {150,
       {81.9214935f, 75, 8.6809988f, -2.10840392f, 7.14568853f, -19.5238209f, 19.1791706f, 97.5f,
        20.7696495f, 80.7117538f}},
      {151,
       {84.1855545f, 83.3333359f, 9.74322128f, -9.64391041f, 8.27408695f, 5.48286629f, 18.1914654f,
        97.5f, 50.3709183f, 84.080574f}},
      {200,
       {12.9834251f, 41.6666679f, 6.47159719f, 18.6898556f, 3.64714909f, 495.200012f, -100,
        21.6666641f, -8.31896305f, 42.9549675f}},
      {201,
       {52.308857f, 50, 6.34931183f, 13.8520288f, 3.2518723f, 3.39256859f, 12.8220034f, 31.666666f,
        -20.3803329f, 65.2571564f}},
      {250,
       {23.5849056f, 25, -4.22138691f, -34.7791214f, -3.29378319f, 91.5662613f, -5.724895f,
        -84.1666718f, -11.7180767f, 21.5974426f}},
      {300,
       {60.2739716f, 66.6666641f, 2.37571073f, 11.8569469f, 3.76635623f, 37.7777786f, 2.46041822f,
        94.1666641f, -10.4400988f, 65.9319229f}},
  };
  const Golden g = ComputeGolden();
  // The columns follow the order of Row::values: the nine components, then the index.
  const Series* all[] = {&g.components.Rsi14,           &g.components.PsychLine12,
                         &g.components.VwmaExcursion13, &g.components.TurnoverGap4x13,
                         &g.components.VwmaGap4x13,     &g.components.PercentR30,
                         &g.components.MaGap26,         &g.components.Rci9,
                         &g.components.VolumeBalance6,  &g.index};
  for (const Row& row : rows) {
    for (int k = 0; k < 10; ++k) {
      // This is exact float equality, so any change in rounding order fails here.
      EXPECT_EQ((*all[k])[row.bar], row.values[k]) << "bar " << row.bar << ", column " << k + 1;
    }
  }
}

// Every bar of every series, bit for bit, against the same independent computation.
TEST(TradingIndexTest, GoldenSeriesEveryBar) {
  // The hashes cover all slots, so a write outside the computed bars also changes a fingerprint.
  const Golden g = ComputeGolden();
  EXPECT_EQ(Fingerprint(g.components.Rsi14), 0xfd86c659a9115842ULL);
  EXPECT_EQ(Fingerprint(g.components.PsychLine12), 0x192871fc03a65535ULL);
  EXPECT_EQ(Fingerprint(g.components.VwmaExcursion13), 0xf4d9dacb4c25b923ULL);
  EXPECT_EQ(Fingerprint(g.components.TurnoverGap4x13), 0x258a19f5847276a4ULL);
  EXPECT_EQ(Fingerprint(g.components.VwmaGap4x13), 0xb1fdfe8889f02eb1ULL);
  EXPECT_EQ(Fingerprint(g.components.PercentR30), 0xfa1e149bc683a2e0ULL);
  EXPECT_EQ(Fingerprint(g.components.MaGap26), 0xc20ce2e4c0a95bb2ULL);
  EXPECT_EQ(Fingerprint(g.components.Rci9), 0x83262b5fb213e956ULL);
  EXPECT_EQ(Fingerprint(g.components.VolumeBalance6), 0x15756e24afef9f38ULL);
  EXPECT_EQ(Fingerprint(g.index), 0x87e4b94fca29b184ULL);
}

// Every window looks back only, so a shorter series gives the same index on the bars it has; the
// caller's array keeps every other slot.
TEST(TradingIndexTest, WritesBars31ToLastBarAndKeepsTheRest) {
  constexpr float kUntouched = -777.0f;
  const Series full = ComputeGolden().index;
  PriceSeries s = GoldenSeries();
  // last_bar runs from 0, where nothing can be written because 31 exceeds it, up to kBarCount.
  for (int last_bar = 0; last_bar <= kBarCount; ++last_bar) {
    SCOPED_TRACE(last_bar);
    s.LastBar = static_cast<float>(last_bar);
    Series index;
    index.fill(kUntouched);
    ComputeTradingIndex(s, index);
    for (int i = 0; i < kSeriesSlots; ++i) {
      // A shortened LastBar must not alter the bars it keeps. For example, last_bar 40 writes bars
      // 31..40 exactly as the 300-bar run does.
      EXPECT_EQ(index[i], i >= 31 && i <= last_bar ? full[i] : kUntouched) << "bar " << i;
    }
    // Stops at the first failing length rather than repeating the report for every longer one.
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace korvane
