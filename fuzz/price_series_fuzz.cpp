// The price-series loader: the bytes of a series file into a series, then the split adjustment.
// The second half of the input is then loaded into the same series, as a run loads stock after
// stock into one series.

#include <cmath>

#include "data/price_series.h"
#include "fuzz/fuzz_support.h"

namespace korvane {
namespace {

bool Whole(float value) { return std::isfinite(value) && value == std::trunc(value); }

void CheckSeries(const PriceSeries& s) {
  for (const int slot : {0, kBarCount + 1}) {
    fuzz::Check(s.Open[slot] == 0 && s.High[slot] == 0 && s.Low[slot] == 0 && s.Close[slot] == 0 &&
                    s.Volume[slot] == 0 && s.SplitPct[slot] == 0,
                "the guard slots 0 and 301 stay zero");
  }
  fuzz::Check(Whole(s.LastBar) && s.LastBar >= 0 && s.LastBar <= kBarCount,
              "LastBar is a whole number from 0 to 300");
  fuzz::Check(Whole(s.FirstBar) && s.FirstBar >= 1 && s.FirstBar <= kBarCount + 1,
              "FirstBar is a whole number from 1 to 301");
  for (int k = 1; k <= s.last_bar(); ++k) {
    fuzz::Check(s.Volume[k] != 0, "no volume up to LastBar is 0");
  }
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const std::string_view bytes = fuzz::Bytes(data, size);
  static PriceSeries series;
  series = PriceSeries();
  ParsePriceSeries(bytes, series);
  AdjustForSplits(series);
  CheckSeries(series);

  const float last_bar = series.LastBar;
  const std::string_view second = bytes.substr(bytes.size() / 2);
  ParsePriceSeries(second, series);
  AdjustForSplits(series);
  CheckSeries(series);
  PriceSeries fresh;
  ParsePriceSeries(second, fresh);
  fuzz::Check(series.LastBar == (fresh.LastBar != 0 ? fresh.LastBar : last_bar),
              "a load that finds no bar keeps the previous LastBar");
  return 0;
}
