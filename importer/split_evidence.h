#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "importer/import_types.h"

namespace korvane {

// Whether a file's prices already take its splits into account, as its rows show it: on the day
// a split takes effect, prices as traded move by the split against the day before (a 1:2 split
// halves them); prices adjusted afterwards do not.

// True when `close` on the day of a split of `split` percent lies nearer, on a log scale, to the
// close of the day before times the split's price factor 100 / (100 + split) than to that close
// itself: the prices are as traded.
bool MovedBySplit(double close_before, double close, int16_t split);

// What the split rows of one file say.
struct SplitEvidence {
  int raw = 0;       // splits whose day's close moved by the split
  int adjusted = 0;  // splits whose day's close did not
  int unknown = 0;   // splits without a day before in the file
  int repeated = 0;  // rows repeating the split of the row before (the same split, counted once)
  // The rows (code, day) whose split a reading of prices as traded leaves out: of a split given
  // on several rows one after the other, all but the row on which the close moved (or the first).
  std::vector<std::pair<int, int32_t>> repeats;
  int splits() const { return raw + adjusted + unknown; }
};

// Gathers the evidence of a file from its rows, given code by code in the file's order (each
// code's dates rising or falling throughout).
class SplitWitness {
 public:
  void Add(int code, int32_t day, float close, int16_t split);
  // The evidence of every row added; the witness is empty afterwards.
  SplitEvidence Finish();

 private:
  // A split on consecutive rows: the rows' days and whether each moved (-1 not yet known).
  struct Run {
    int16_t split = 0;
    std::vector<std::pair<int32_t, int>> days;
  };
  struct Code {
    int32_t day = 0;
    float close = 0;
    int16_t split = 0;
    Run run;
  };
  void Close(int code, Run& run);

  std::unordered_map<int, Code> codes_;
  SplitEvidence evidence_;
};

// How the prices of a file are read: as traded (its splits recorded) or adjusted (none).
struct PriceReading {
  bool raw = true;
  bool contradicts = false;  // auto found splits of both kinds; the majority decided
};

// The reading of a file under the option: kRaw and kAdjusted as they say; kAuto by the evidence,
// raw when at least as many splits moved as did not (a file without evidence is read as traded).
PriceReading ReadingOf(PriceAdjustment option, const SplitEvidence& evidence);

}  // namespace korvane
