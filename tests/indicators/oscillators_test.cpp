#include "indicators/oscillators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "reference/indicators.h"
#include "tests/support/series_assertions.h"

namespace korvane {
namespace {

using testing::Bars;
using testing::Filled;
using testing::kUntouched;
using testing::SameBits;
using testing::Slots;
using testing::WrittenExactly;

PriceSeries Loaded(int first_bar, int last_bar) {
  PriceSeries s;
  s.FirstBar = static_cast<float>(first_bar);
  s.LastBar = static_cast<float>(last_bar);
  return s;
}

// --- RankSortDescending --------------------------------------------------------------------

struct SortCase {
  const char* name;
  std::vector<float> window;  // oldest first
  std::vector<float> tags;    // after the sort
  int sum_of_squares;         // of tag(v) - v
  float rci;                  // of the window, n its length
};

// Windows and results of the ranking as its steps leave them; equal values are not averaged.
const std::vector<SortCase>& SortCases() {
  static const std::vector<SortCase> cases = {
      {"rising", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}, 240, 100},
      {"falling", {9, 8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, -100},
      {"all equal", {5, 5, 5, 5, 5, 5, 5, 5, 5}, {7, 6, 9, 8, 5, 2, 1, 4, 3}, 208, 220.0f / 3},
      {"digits of pi", {3, 1, 4, 1, 5, 9, 2, 6, 5}, {6, 8, 5, 9, 3, 1, 7, 4, 2}, 184, 160.0f / 3},
      // The first pivot is slot 3; in the part 1..2 left after it, (1 + 2) / 2 rounds to slot 2
      // (halves to even). Rounding down to slot 1 would give tags 3, 5, 1, 2, 4 and S = 22.
      {"midpoint halves to even", {1, 0, 2, 0, 1}, {3, 1, 5, 4, 2}, 18, -10},
  };
  return cases;
}

TEST(RankSortDescendingTest, TagOrdersOfTheWindows) {
  for (const SortCase& c : SortCases()) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.window.size());
    Series values = Bars(c.window);
    Series tags{};
    for (int k = 1; k <= n; ++k) tags[k] = static_cast<float>(k);
    RankSortDescending(n, values, tags);
    EXPECT_EQ(Slots(tags, 1, n), c.tags);
    std::vector<float> descending = c.window;
    std::sort(descending.begin(), descending.end(), [](float a, float b) { return a > b; });
    EXPECT_EQ(Slots(values, 1, n), descending);
    int squares = 0;
    for (int v = 1; v <= n; ++v) {
      const int d = static_cast<int>(tags[v]) - v;
      squares += d * d;
    }
    EXPECT_EQ(squares, c.sum_of_squares);
  }
}

TEST(RankSortDescendingTest, TwoEqualValuesAreExchangedOnce) {
  Series values = Bars({4, 4});
  Series tags = Bars({1, 2});
  RankSortDescending(2, values, tags);
  EXPECT_EQ(Slots(tags, 1, 2), (std::vector<float>{2, 1}));
}

// Whatever the values, the sort leaves them descending, moves every tag with its value, and
// touches no slot past n.
TEST(RankSortDescendingTest, SortsAnyValuesAndMovesTagsAlong) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const int n = 2 + round % 60;
    const int distinct = 1 + round % 7;  // few distinct values: many ties
    Series values = Filled(kUntouched), tags = Filled(kUntouched);
    std::vector<float> original(n + 1);
    for (int k = 1; k <= n; ++k) {
      values[k] = original[k] = static_cast<float>(random() % distinct);
      tags[k] = static_cast<float>(k);
    }
    RankSortDescending(n, values, tags);
    for (int v = 1; v <= n; ++v) {
      ASSERT_EQ(values[v], original[static_cast<int>(tags[v])]) << "n " << n << " slot " << v;
      if (v > 1) {
        ASSERT_GE(values[v - 1], values[v]) << "n " << n << " slot " << v;
      }
    }
    std::vector<float> sorted_tags = Slots(tags, 1, n);
    std::sort(sorted_tags.begin(), sorted_tags.end());
    for (int k = 1; k <= n; ++k) ASSERT_EQ(sorted_tags[k - 1], k);
    EXPECT_EQ(values[0], kUntouched);
    for (int slot = n + 1; slot < kSeriesSlots; ++slot) ASSERT_EQ(values[slot], kUntouched);
  }
}

TEST(RankSortDescendingTest, CountsOutsideTheSeriesLeaveEverythingAlone) {
  for (int n : {-5, 0, 1, 301, 100000}) {
    SCOPED_TRACE(n);
    Series values = Filled(3), tags = Filled(kUntouched);
    values[1] = 1;
    RankSortDescending(n, values, tags);
    EXPECT_EQ(values[1], 1);
    EXPECT_TRUE(WrittenExactly(tags, 1, 0));
  }
}

// --- ComputeRci ----------------------------------------------------------------------------

TEST(RciTest, ResultsOfTheWindows) {
  for (const SortCase& c : SortCases()) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.window.size());
    Series out = Filled(kUntouched);
    ComputeRci(Loaded(1, n), static_cast<float>(n), out, static_cast<float>(n), Bars(c.window));
    EXPECT_EQ(out[n], c.rci);
    EXPECT_TRUE(WrittenExactly(out, n, n));
  }
}

TEST(RciTest, MatchesTheWindowByWindowRanking) {
  struct Case {
    const char* name;
    int levels;  // distinct prices (0: continuous prices, no ties)
    int leading_zeros;
  };
  std::mt19937 random(11);
  for (const Case& c : std::vector<Case>{{"no ties", 0, 0},
                                         {"tick prices", 12, 0},
                                         {"two prices", 2, 0},
                                         {"listed late", 30, 40}}) {
    for (auto [p, n, last] : std::vector<std::tuple<int, int, int>>{{9, 9, 300},
                                                                    {9, 9, 201},
                                                                    {12, 9, 250},
                                                                    {2, 2, 300},
                                                                    {30, 25, 299},
                                                                    {300, 300, 300},
                                                                    {60, 41, 300},
                                                                    {20, 14, 300}}) {
      SCOPED_TRACE(::testing::Message() << c.name << " p " << p << " n " << n << " last " << last);
      Series src{};
      for (int j = c.leading_zeros + 1; j <= kBarCount; ++j) {
        src[j] = c.levels == 0 ? std::uniform_real_distribution<float>(500, 1500)(random)
                               : 100 + static_cast<float>(random() % c.levels);
      }
      const PriceSeries loaded = Loaded(c.leading_zeros + 1, last);
      Series out = Filled(kUntouched), expected = out;
      ComputeRci(loaded, static_cast<float>(p), out, static_cast<float>(n), src);
      reference::ComputeRci(loaded, static_cast<float>(p), expected, static_cast<float>(n), src);
      EXPECT_TRUE(SameBits(out, expected));
      EXPECT_TRUE(WrittenExactly(out, p, last));
    }
  }
}

TEST(RciTest, UndefinedPeriodsWriteNothing) {
  Series src{};
  for (int j = 1; j <= kBarCount; ++j) src[j] = static_cast<float>(j % 17);
  for (auto [p, n] :
       std::vector<std::pair<float, float>>{{9, 1},
                                            {9, 0},
                                            {9, -9},
                                            {8, 9},
                                            {9, 1.4f},
                                            {9, 301},
                                            {400, 9},
                                            {9, 9.6f},
                                            {std::numeric_limits<float>::quiet_NaN(), 9}}) {
    SCOPED_TRACE(::testing::Message() << "p " << p << " n " << n);
    Series out = Filled(kUntouched);
    ComputeRci(Loaded(1, 300), p, out, n, src);
    EXPECT_TRUE(WrittenExactly(out, 1, 0));
  }
}

// --- ComputeRsi ----------------------------------------------------------------------------

TEST(RsiTest, WindowsOfFourteenChanges) {
  struct Case {
    const char* name;
    std::vector<float> closes;  // bars 1..15: fourteen changes into bar 15
    float expected;
  };
  std::vector<float> flat(15, 250), falling(15), rising(15), balanced(15);
  for (int i = 0; i < 15; ++i) {
    falling[i] = 100.0f - i;  // a total fall of 14: D = 1
    rising[i] = 100.0f + 3 * i;
    balanced[i] = i % 2 == 0 ? 100.0f : 103.5f;  // 7 rises and 7 falls of 3.5
  }
  // U = 0 becomes 0.000001f (9.99999997e-7): Q = 1 / U + 1 rounds to 1000001, and 100 / Q is
  // 9.99999029e-5 in float.
  for (const Case& c : std::vector<Case>{{"flat", flat, 100},
                                         {"falling", falling, 9.99999029e-5f},
                                         {"rising", rising, 100},
                                         {"balanced", balanced, 50}}) {
    SCOPED_TRACE(c.name);
    Series out = Filled(kUntouched);
    ComputeRsi(Loaded(1, 15), 15, 14, out, Bars(c.closes));
    EXPECT_EQ(out[15], c.expected);
    EXPECT_TRUE(WrittenExactly(out, 15, 15));
  }
}

TEST(RsiTest, MatchesTheStepByStepSums) {
  struct Case {
    const char* name;
    bool wide_prices;  // prices over many magnitudes: changes are not floats themselves
  };
  std::mt19937 random(5);
  for (const Case& c : std::vector<Case>{{"ordinary prices", false}, {"wide prices", true}}) {
    for (auto [p, n, first, last] : std::vector<std::tuple<int, float, int, int>>{
             {15, 14, 1, 300},
             {15, 14, 21, 300},
             {15, 14, 1, 201},
             {15, 14, 200, 217},
             {2, 1, 1, 300},
             {30, 29, 5, 299},
             {300, 299, 1, 300},
             {15, 14, 290, 300},
             {15, 14.4f, 1, 300}}) {  // fourteen changes divided by 14.4
      SCOPED_TRACE(::testing::Message()
                   << c.name << " p " << p << " n " << n << " first " << first << " last " << last);
      Series src{};
      float price = 1000;
      for (int j = first; j <= kBarCount; ++j) {
        if (c.wide_prices) {
          price = std::ldexp(std::uniform_real_distribution<float>(1, 2)(random),
                             static_cast<int>(random() % 40) - 20);
        } else if (random() % 4 != 0) {  // a quarter of the bars without a change
          price += std::uniform_real_distribution<float>(-30, 30)(random);
        }
        src[j] = price;
      }
      Series out = Filled(kUntouched), expected = out;
      const PriceSeries loaded = Loaded(first, last);
      ComputeRsi(loaded, static_cast<float>(p), n, out, src);
      reference::ComputeRsi(loaded, static_cast<float>(p), n, expected, src);
      EXPECT_TRUE(SameBits(out, expected));
      EXPECT_TRUE(WrittenExactly(out, p + first - 1, last));
    }
  }
}

TEST(RsiTest, UndefinedPeriodsWriteNothing) {
  Series src{};
  for (int j = 1; j <= kBarCount; ++j) src[j] = static_cast<float>(j % 13);
  for (auto [p, n] :
       std::vector<std::pair<float, float>>{{15, 0},
                                            {15, -1},
                                            {14, 14},
                                            {15, 15},
                                            {0, 0},
                                            {301, 14},
                                            {15, 0.4f},
                                            {std::numeric_limits<float>::infinity(), 14}}) {
    SCOPED_TRACE(::testing::Message() << "p " << p << " n " << n);
    Series out = Filled(kUntouched);
    ComputeRsi(Loaded(1, 300), p, n, out, src);
    EXPECT_TRUE(WrittenExactly(out, 1, 0));
  }
}

TEST(RsiTest, StockWithoutClosesGetsNothing) {
  Series out = Filled(kUntouched);
  ComputeRsi(Loaded(301, 300), 15, 14, out, Filled(0));
  EXPECT_TRUE(WrittenExactly(out, 1, 0));
}

// --- ComputeTovinLine ----------------------------------------------------------------------

TEST(TovinLineTest, CombinesRsiAndRci) {
  struct Case {
    float rsi, rci, expected;
  };
  for (const Case& c : std::vector<Case>{{50, 0, 50},
                                         {0, -100, 0},
                                         {100, 100, 100},
                                         {0, 0, 25},  // bars the oscillators never wrote
                                         {70, 20, 65},
                                         {10, -50, 17.5f},
                                         // Rounded once, at the end: rounding each step to
                                         // float would give 55.5749969.
                                         {61.1f, 0.1f, 55.5750008f}}) {
    SCOPED_TRACE(::testing::Message() << "rsi " << c.rsi << " rci " << c.rci);
    Series out = Filled(kUntouched);
    ComputeTovinLine(Filled(c.rsi), Filled(c.rci), 1, out);
    EXPECT_EQ(out[1], c.expected);
  }
}

TEST(TovinLineTest, WritesBarsOneToLast) {
  for (auto [last, written] : std::vector<std::pair<int, int>>{
           {120, 120}, {1, 1}, {300, 300}, {0, 0}, {-4, 0}, {301, 300}, {100000, 300}}) {
    SCOPED_TRACE(last);
    Series out = Filled(kUntouched);
    ComputeTovinLine(Filled(40), Filled(-20), last, out);
    EXPECT_TRUE(WrittenExactly(out, 1, written));
  }
}

}  // namespace
}  // namespace korvane
