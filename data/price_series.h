#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/series.h"
#include "base/status.h"
#include "data/data_dir.h"

namespace korvane {

// The loaded price series of one stock or index for one bar period. Bars occupy slots 1 to 300,
// oldest first; slots 0 and 301 stay zero. A caller keeps one PriceSeries and loads series after
// series into it: a load that finds no bar keeps the previous LastBar, as the package's tools do.
struct PriceSeries {
  Series Open{}, High{}, Low{}, Close{};
  VolumeSeries Volume{};
  std::array<int16_t, kSeriesSlots> SplitPct{};
  Series AdjOpen{}, AdjHigh{}, AdjLow{}, AdjClose{};
  float LastBar = 0;   // last bar whose open and high are both non-zero (whole number)
  float FirstBar = 0;  // first bar whose close is non-zero, 301 when there is none (whole number)

  int last_bar() const { return RoundHalfEven(LastBar); }
  int first_bar() const { return RoundHalfEven(FirstBar); }
};

// Path of a series file below the data directory, "/"-separated: period letter, folder digit and
// stem ("d/7/d7203" for daily 7203, "w/1/w1001", "d/6/d7000"). Empty for a code that is not a
// finite number.
std::string SeriesFilePath(int period, float code);

// The volume as the package's loaders keep it: rounded to one decimal through its 15-digit text,
// halves away from zero (1234.56 -> 1234.6, 1234.0 -> 1234). A value that is not finite reads as 0.
double RoundVolume(double volume);

// Parses the bytes of a series file into `series` (bars 1 to 300; records past the end of the
// bytes, and a trailing partial record, read as zeros), then applies the load rules: LastBar,
// empty volumes, missing bars, FirstBar. Leaves the adjusted arrays alone.
void ParsePriceSeries(std::string_view bytes, PriceSeries& series);

// What a load says beside its status.
struct SeriesLoadNotes {
  // A message naming a file that ends inside a bar (cut short); empty otherwise.
  std::string truncated;
  // A message naming a file that ends after a whole bar, or holds nothing, short of its 300 bars
  // (cut short at a bar, or emptied); empty otherwise.
  std::string short_file;
  // When the status names a failure: what it names, below the data directory, "/"-separated: the
  // file ("d/7/d7203"), or the folder on its way that cannot be read ("d/7").
  std::string failed;
};

// Loads the series file of `code` for `period` (1 daily, 2 weekly, 3 monthly) from `dir` into
// `series`. A missing file reads as 300 zero bars and is not created. A file that exists but cannot
// be read (no permission, not a regular file, a folder on its way that cannot be read) also reads
// as zeros, and the returned status names it, or the folder. A file that ends inside a bar (cut
// short, not a whole number of bars) reads up to its end as any short file does. `notes`, when
// given, receives what the load has to say besides.
Status LoadPriceSeries(const DataDir& dir, int period, float code, PriceSeries& series,
                       SeriesLoadNotes* notes = nullptr);

// Fills AdjOpen..AdjClose from the raw prices: every bar before a split (up to LastBar) is
// multiplied by the factor 1 / (1 + p / 100) of that split, formed in double, and each product is
// stored as a float, the latest split first. Splits of -100 % or less are ignored.
void AdjustForSplits(PriceSeries& series);

}  // namespace korvane
