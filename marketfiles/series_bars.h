#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One record of a price series file, and one trading day of a stock as its daily rows give it.
// An open of 0 marks a bar without trading.
struct SeriesBar {
  float open = 0, high = 0, low = 0, close = 0;
  double volume = 0;
  int16_t split = 0;  // split percentage: 100 is one share split into two

  bool traded() const { return open != 0.0f; }
  bool operator==(const SeriesBar&) const = default;
};

// The split percentage of two splits one after the other: 100 x ((1 + a / 100) x (1 + b / 100) - 1)
// formed in double and rounded to the nearest whole number, halves away from zero; b when a is 0.
// Held within the range of int16.
int16_t CombineSplits(int16_t a, int16_t b);

// Adds one trading day to the bar of a week or month; the bar starts as the zero bar and takes
// its days oldest first. A split on the day first puts the prices gathered so far into the new
// shares: each is divided by 1 + p / 100 in double and stored as a float. Then the bar keeps the
// open of its first day, the highest high, the lowest low and the close of its latest day, adds
// the day's volume as it stands and combines the day's split into its own (CombineSplits). A day
// without trading (open 0) changes nothing. Because the rule folds the days one by one, a bar
// read back from its file takes further days exactly as if they had come with the first ones.
void AddDayToBar(SeriesBar& bar, const SeriesBar& day);

// Appends the 26-byte record of `bar`.
void AppendSeriesRecord(std::string& out, const SeriesBar& bar);
// The bytes of a series file: the records of `bars`, zero records filling up to 300 bars; bars
// past 300 are left out.
std::string EncodeSeriesFile(const std::vector<SeriesBar>& bars);
// The 300 bars of a series file's bytes as they lie on disk (no load rules); records past the end
// of the bytes are zero bars.
std::vector<SeriesBar> DecodeSeriesFile(std::string_view bytes);

}  // namespace korvane
