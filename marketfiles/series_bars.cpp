/*
 * Reads and writes the fixed-size records of price series files and folds daily bars into weekly
 * or monthly ones. Each field is copied with memcpy at its offset from formats, so SeriesBar's own
 * layout and padding play no part. AddDayToBar keeps a bar's prices in terms of the latest shares
 * by dividing what it has gathered on each split day, and it merges the splits through
 * CombineSplits.
 */
#include "marketfiles/series_bars.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/formats.h"

namespace korvane {
namespace {

// Copying bytes avoids unaligned access and type aliasing. Values are stored in the host's byte
// order.
template <class T>
void Put(char* record, size_t offset, T value) {
  std::memcpy(record + offset, &value, sizeof value);
}

template <class T>
T Field(const char* record, size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

}  // namespace

int16_t CombineSplits(int16_t a, int16_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  // Examples: 100 and 100 give (2 x 2 - 1) x 100 = 300, and 50 and 50 give 125.
  const double combined = std::round(((1.0 + a / 100.0) * (1.0 + b / 100.0) - 1.0) * 100.0);
  // The clamp comes before the cast because converting an out-of-range double to int16 is
  // undefined.
  return static_cast<int16_t>(std::clamp(combined, double{std::numeric_limits<int16_t>::min()},
                                         double{std::numeric_limits<int16_t>::max()}));
}

void AddDayToBar(SeriesBar& bar, const SeriesBar& day) {
  if (!day.traded()) return;
  if (day.split != 0) {
    if (bar.traded()) {
      // Example: a split of 100 gives factor 2, so a gathered close of 500 becomes 250.
      const double factor = 1.0 + day.split / 100.0;
      bar.open = static_cast<float>(bar.open / factor);
      bar.high = static_cast<float>(bar.high / factor);
      bar.low = static_cast<float>(bar.low / factor);
      bar.close = static_cast<float>(bar.close / factor);
    }
    // The split is recorded even when no earlier day had traded.
    bar.split = CombineSplits(bar.split, day.split);
  }
  if (!bar.traded()) {
    bar.open = day.open;
    bar.high = day.high;
    bar.low = day.low;
  } else {
    bar.high = std::max(bar.high, day.high);
    bar.low = std::min(bar.low, day.low);
  }
  bar.close = day.close;
  // The volume is added unadjusted, as the day gives it.
  bar.volume += day.volume;
}

void AppendSeriesRecord(std::string& out, const SeriesBar& bar) {
  // Laid out in place and appended once: a whole market's files are a few million records.
  char record[formats::kPriceBarSize];
  Put(record, formats::kPriceBarOpen, bar.open);
  Put(record, formats::kPriceBarHigh, bar.high);
  Put(record, formats::kPriceBarLow, bar.low);
  Put(record, formats::kPriceBarClose, bar.close);
  Put(record, formats::kPriceBarVolume, bar.volume);
  Put(record, formats::kPriceBarSplit, bar.split);
  out.append(record, sizeof record);
}

std::string EncodeSeriesFile(const std::vector<SeriesBar>& bars) {
  std::string out;
  out.reserve(formats::kPriceFileSize);
  // Always writes the fixed record count, so a short vector is filled with zero bars.
  for (size_t i = 0; i < formats::kPriceBarsPerFile; ++i) {
    AppendSeriesRecord(out, i < bars.size() ? bars[i] : SeriesBar{});
  }
  return out;
}

std::vector<SeriesBar> DecodeSeriesFile(std::string_view bytes) {
  std::vector<SeriesBar> bars(formats::kPriceBarsPerFile);
  for (size_t i = 0; i < bars.size(); ++i) {
    const size_t at = i * formats::kPriceBarSize;
    // Stops at the first record not fully present, so that record and all later ones stay zero
    // bars.
    if (at + formats::kPriceBarSize > bytes.size()) break;
    const char* r = bytes.data() + at;
    SeriesBar& b = bars[i];
    b.open = Field<float>(r, formats::kPriceBarOpen);
    b.high = Field<float>(r, formats::kPriceBarHigh);
    b.low = Field<float>(r, formats::kPriceBarLow);
    b.close = Field<float>(r, formats::kPriceBarClose);
    b.volume = Field<double>(r, formats::kPriceBarVolume);
    b.split = Field<int16_t>(r, formats::kPriceBarSplit);
  }
  return bars;
}

}  // namespace korvane
