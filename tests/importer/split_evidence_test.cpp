#include "importer/split_evidence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace korvane {
namespace {

struct Day {
  int32_t day;
  float close;
  int16_t split;
};

SplitEvidence Witness(std::vector<Day> days, bool falling) {
  if (falling) std::reverse(days.begin(), days.end());
  SplitWitness witness;
  for (const Day& d : days) witness.Add(7203, d.day, d.close, d.split);
  return witness.Finish();
}

// What the split rows of a file say, with the rows rising or falling by date: a close that moves
// by the split against the day before means prices as traded; one that does not, prices adjusted
// already. A split repeated on the row after counts once, and stays on the row where the close
// moved (or the first).
TEST(SplitWitness, TheCloseOnTheSplitDayAgainstTheDayBefore) {
  const struct {
    const char* what;
    std::vector<Day> days;  // rising dates
    int raw, adjusted, unknown, repeated;
    std::vector<int32_t> left_out;  // days whose split a raw reading leaves out
  } cases[] = {
      {"1:5 as traded", {{1, 1000, 0}, {2, 201, 400}, {3, 205, 0}}, 1, 0, 0, 0, {}},
      {"1:5 adjusted", {{1, 200, 0}, {2, 201, 400}, {3, 205, 0}}, 0, 1, 0, 0, {}},
      {"10:1 as traded", {{1, 100, 0}, {2, 990, -90}, {3, 1000, 0}}, 1, 0, 0, 0, {}},
      {"10:1 adjusted", {{1, 1000, 0}, {2, 990, -90}}, 0, 1, 0, 0, {}},
      {"1:1.1 as traded", {{1, 110, 0}, {2, 100.5f, 10}}, 1, 0, 0, 0, {}},
      {"1:1.1 adjusted, a rise of 3%", {{1, 100, 0}, {2, 103, 10}}, 0, 1, 0, 0, {}},
      {"first row", {{1, 100, 400}, {2, 101, 0}}, 0, 0, 1, 0, {}},
      {"repeated, adjusted",
       {{1, 200, 0}, {2, 201, 400}, {3, 202, 400}, {4, 203, 0}},
       0,
       1,
       0,
       1,
       {3}},
      {"repeated, moved on the first",
       {{1, 1000, 0}, {2, 201, 400}, {3, 202, 400}},
       1,
       0,
       0,
       1,
       {3}},
      {"repeated, moved on the second",
       {{1, 1000, 0}, {2, 1001, 400}, {3, 201, 400}},
       1,
       0,
       0,
       1,
       {2}},
      {"two splits of both kinds",
       {{1, 1000, 0}, {2, 500, 100}, {5, 510, 0}, {6, 505, 100}},
       1,
       1,
       0,
       0,
       {}},
      {"two different splits on consecutive rows",
       {{1, 1000, 0}, {2, 500, 100}, {3, 250, 100}, {4, 62.5f, 300}},
       2,
       0,
       0,
       1,
       {3}},
  };
  for (const auto& c : cases) {
    for (const bool falling : {false, true}) {
      const SplitEvidence e = Witness(c.days, falling);
      const std::string what = std::string(c.what) + (falling ? ", newest first" : "");
      EXPECT_EQ(e.raw, c.raw) << what;
      EXPECT_EQ(e.adjusted, c.adjusted) << what;
      EXPECT_EQ(e.unknown, c.unknown) << what;
      EXPECT_EQ(e.repeated, c.repeated) << what;
      std::vector<int32_t> left_out;
      for (const auto& [code, day] : e.repeats) left_out.push_back(day);
      EXPECT_EQ(left_out, c.left_out) << what;
    }
  }
}

TEST(SplitWitness, CodesAreJudgedApart) {
  SplitWitness witness;
  witness.Add(1301, 1, 1000, 0);
  witness.Add(1302, 1, 200, 0);
  witness.Add(1301, 2, 500, 100);  // as traded
  witness.Add(1302, 2, 201, 100);  // adjusted
  const SplitEvidence e = witness.Finish();
  EXPECT_EQ(e.raw, 1);
  EXPECT_EQ(e.adjusted, 1);
}

TEST(ReadingOf, TheOptionOrTheMajority) {
  SplitEvidence evidence;
  evidence.raw = 1;
  evidence.adjusted = 2;
  EXPECT_FALSE(ReadingOf(PriceAdjustment::kAuto, evidence).raw);
  EXPECT_TRUE(ReadingOf(PriceAdjustment::kAuto, evidence).contradicts);
  EXPECT_TRUE(ReadingOf(PriceAdjustment::kRaw, evidence).raw);
  EXPECT_FALSE(ReadingOf(PriceAdjustment::kRaw, evidence).contradicts);
  evidence.raw = 2;
  EXPECT_TRUE(ReadingOf(PriceAdjustment::kAuto, evidence).raw);  // a tie reads as traded
  EXPECT_FALSE(ReadingOf(PriceAdjustment::kAdjusted, evidence).raw);
  EXPECT_TRUE(ReadingOf(PriceAdjustment::kAuto, SplitEvidence()).raw);
}

}  // namespace
}  // namespace korvane
