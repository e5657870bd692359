#include "reference/price_series.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/number_text.h"
#include "data/formats.h"

namespace korvane::reference {

namespace {

template <class T>
T Field(const char* record, size_t offset) {
  T value;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

// A volume read to one decimal through its 15-digit text; a whole volume below 10^15 is its own
// text, and one that is not finite reads as 0.
double ReadVolume(double volume) {
  if (!std::isfinite(volume)) return 0;
  if (volume == std::trunc(volume) && std::fabs(volume) < 1e15) return volume;
  return RoundOneDecimal(volume);
}

// Records 1 to 300 into the raw arrays; bars past the end of the bytes read as zeros.
void ReadRecords(std::string_view bytes, PriceSeries& s) {
  const int records =
      static_cast<int>(std::min(bytes.size() / formats::kPriceBarSize, formats::kPriceBarsPerFile));
  for (int k = 1; k <= kBarCount; ++k) {
    s.Open[k] = s.High[k] = s.Low[k] = s.Close[k] = 0;
    s.Volume[k] = 0;
    s.SplitPct[k] = 0;
    if (k > records) continue;
    const char* r = bytes.data() + (k - 1) * formats::kPriceBarSize;
    s.Open[k] = Field<float>(r, formats::kPriceBarOpen);
    s.High[k] = Field<float>(r, formats::kPriceBarHigh);
    s.Low[k] = Field<float>(r, formats::kPriceBarLow);
    s.Close[k] = Field<float>(r, formats::kPriceBarClose);
    s.Volume[k] = ReadVolume(Field<double>(r, formats::kPriceBarVolume));
    s.SplitPct[k] = Field<int16_t>(r, formats::kPriceBarSplit);
  }
}

}  // namespace

void ParsePriceSeries(std::string_view bytes, PriceSeries& s) {
  ReadRecords(bytes, s);
  // LastBar: the last bar with an open and a high; a file without one keeps the previous LastBar.
  for (int k = kBarCount; k >= 1; --k) {
    if (s.Open[k] != 0 && s.High[k] != 0) {
      s.LastBar = static_cast<float>(k);
      break;
    }
  }
  const int last = std::clamp(s.last_bar(), 0, kBarCount);
  // A zero volume up to LastBar reads as 1.
  for (int k = 1; k <= last; ++k) {
    if (s.Volume[k] == 0) s.Volume[k] = 1;
  }
  // A bar without an open takes the prices of the bar before, as that bar holds them by then.
  for (int k = 2; k <= last; ++k) {
    if (s.Open[k] == 0) {
      s.Open[k] = s.Open[k - 1];
      s.High[k] = s.High[k - 1];
      s.Low[k] = s.Low[k - 1];
      s.Close[k] = s.Close[k - 1];
    }
  }
  // FirstBar: the first bar with a close, 301 when there is none.
  int first = 1;
  while (first <= kBarCount && s.Close[first] == 0) ++first;
  s.FirstBar = static_cast<float>(first);
}

void AdjustForSplits(PriceSeries& s) {
  for (int k = 1; k <= kBarCount; ++k) {
    s.AdjOpen[k] = s.Open[k];
    s.AdjHigh[k] = s.High[k];
    s.AdjLow[k] = s.Low[k];
    s.AdjClose[k] = s.Close[k];
  }
  const int last = std::clamp(s.last_bar(), 0, kBarCount);
  for (int split = last; split >= 2; --split) {
    const double divisor = 1.0 + s.SplitPct[split] / 100.0;
    if (s.SplitPct[split] == 0 || !(divisor > 0)) continue;  // none, or -100 % or less
    // The division is a product with the double 1 / divisor: where the exact quotient lies halfway
    // between two floats the two may round apart (1004.6f with p = -89).
    const double factor = 1.0 / divisor;
    for (int k = 1; k < split; ++k) {
      s.AdjOpen[k] = ToFloat(s.AdjOpen[k] * factor);
      s.AdjHigh[k] = ToFloat(s.AdjHigh[k] * factor);
      s.AdjLow[k] = ToFloat(s.AdjLow[k] * factor);
      s.AdjClose[k] = ToFloat(s.AdjClose[k] * factor);
    }
  }
}

}  // namespace korvane::reference
