#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "marketfiles/series_bars.h"

namespace korvane {

// The values the stages of an import hand on to each other.

// Whether the prices of a file already take its splits into account.
enum class PriceAdjustment {
  kAuto,      // decided per file from the close on each split's day against the day before
  kRaw,       // as traded: the splits are recorded, and the loader adjusts for them
  kAdjusted,  // already adjusted: the splits are not recorded
};

// The kinds of rows an import passes over as bad.
enum class RowProblem {
  kBadNumber,       // a price or volume that is not a number, or a missing one
  kBadDate,         // a date that is not a date in one of the accepted forms
  kDateOutOfRange,  // a date before 1980 or after 2079
  kPriceNotAboveZero,
  kHighBelowLow,
  kNegativeVolume,
  kDuplicateDate,   // a second row for the same code and date
  kDateOutOfOrder,  // a date against the order of the code's earlier rows in the same file
};
inline constexpr int kRowProblemKinds = 8;
// A short name of the kind for summaries ("high below low").
const char* RowProblemName(RowProblem problem);

// A row passed over as bad, with a message for a person: `file` line N: what is wrong.
struct BadRow {
  RowProblem problem = RowProblem::kBadNumber;
  std::string file;
  int line = 0;
  std::string message;
};

// What an import passes over, or leaves out, without its being a bad row.
enum class PassOver {
  kRowWithoutPrices,    // a day without trading: no prices, the volume empty or 0
  kRowUnstorableCode,   // a code the files cannot hold (130A, ^N225)
  kRowAlreadyImported,  // --update: dated on or before the last day imported
  kRowHeldBackDay,      // on a partial last day, held back
  kRowNoTradingDay,     // on a day on which no code has a volume above 0
  kSplitDropped,        // a split the files cannot hold: the row kept without it
  kSplitRepeated,       // a split repeated on the row after: counted once
  kFileNotNamedByCode,  // in a folder: a file not named by a code with ".csv"
  kFileUnstorableCode,  // in a folder: a file named by a code the files cannot hold (130A.T.csv)
  kFileNotRegular,      // in a folder: a name ending in ".csv" that is not a regular file
  kFileEmpty,           // in a folder: a file of no bytes
};
inline constexpr int kPassOverKinds = 11;
// What the summary says of the kind ("without prices, a day without trading").
const char* PassOverName(PassOver kind);

// How many of one kind were passed over, and the first few of them named.
struct PassedOver {
  static constexpr size_t kNamed = 3;
  int64_t count = 0;
  std::vector<std::string> named;
  void Add(std::string name, int64_t n = 1) {
    count += n;
    if (named.size() < kNamed) named.push_back(std::move(name));
  }
};

// One day of one code as read: the day number (days since 1970-01-01), where it came from, and
// the bar (prices, volume, split percentage on the day).
struct PriceRow {
  int32_t day = 0;
  uint32_t source = 0;  // index of the file among those read
  uint32_t line = 0;
  SeriesBar bar;
};

}  // namespace korvane
