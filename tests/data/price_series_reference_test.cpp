// The series parser and the split adjustment against the reference's plain versions of their
// rules, on random files: every array, LastBar and FirstBar the same bits.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "data/formats.h"
#include "data/price_series.h"
#include "reference/price_series.h"

namespace korvane {
namespace {

::testing::AssertionResult SameSeries(const PriceSeries& a, const PriceSeries& b) {
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  const char* differs = !same(a.Open, b.Open)           ? "Open"
                        : !same(a.High, b.High)         ? "High"
                        : !same(a.Low, b.Low)           ? "Low"
                        : !same(a.Close, b.Close)       ? "Close"
                        : !same(a.Volume, b.Volume)     ? "Volume"
                        : !same(a.SplitPct, b.SplitPct) ? "SplitPct"
                        : !same(a.AdjOpen, b.AdjOpen)   ? "AdjOpen"
                        : !same(a.AdjHigh, b.AdjHigh)   ? "AdjHigh"
                        : !same(a.AdjLow, b.AdjLow)     ? "AdjLow"
                        : !same(a.AdjClose, b.AdjClose) ? "AdjClose"
                        : !same(a.LastBar, b.LastBar)   ? "LastBar"
                        : !same(a.FirstBar, b.FirstBar) ? "FirstBar"
                                                        : nullptr;
  if (differs == nullptr) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differs << " differs";
}

// A file of random length whose records mix the cases the rules treat apart: bars without an open
// or a high, zero and fractional volumes, splits, zero closes, NaN and arbitrary bits.
std::string RandomFile(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> percent(0, 99);
  const auto chance = [&](int p) { return percent(rng) < p; };
  size_t records = chance(70) ? 300 : std::uniform_int_distribution<size_t>(0, 320)(rng);
  std::string bytes(records * formats::kPriceBarSize + (chance(20) ? percent(rng) % 26 : 0), '\0');
  const int profile = percent(rng);  // how unusual this file is
  for (size_t k = 0; k < records; ++k) {
    char* r = bytes.data() + k * formats::kPriceBarSize;
    if (profile < 5) {  // arbitrary bytes
      for (size_t i = 0; i < formats::kPriceBarSize; ++i) r[i] = static_cast<char>(rng());
      continue;
    }
    const float price = static_cast<float>(std::uniform_int_distribution<int>(1, 9999)(rng)) /
                        (chance(30) ? 10 : 1);
    float open = price, high = price, low = price, close = price;
    if (chance(profile < 30 ? 20 : 2)) open = 0;
    if (chance(profile < 30 ? 10 : 1)) high = 0;
    if (chance(profile < 30 ? 10 : 1)) close = 0;
    if (chance(1)) close = std::numeric_limits<float>::quiet_NaN();
    double volume = std::uniform_int_distribution<int>(0, 100000)(rng);
    if (chance(profile < 50 ? 30 : 1)) volume = 0;
    if (chance(profile < 40 ? 20 : 0)) volume += static_cast<double>(percent(rng)) / 100;
    if (chance(1)) volume = -volume;
    if (chance(1)) volume = std::bit_cast<double>(static_cast<uint64_t>(rng()));
    int16_t split = chance(profile < 30 ? 5 : 0) ? static_cast<int16_t>(percent(rng) * 3 - 100) : 0;
    std::memcpy(r + formats::kPriceBarOpen, &open, 4);
    std::memcpy(r + formats::kPriceBarHigh, &high, 4);
    std::memcpy(r + formats::kPriceBarLow, &low, 4);
    std::memcpy(r + formats::kPriceBarClose, &close, 4);
    std::memcpy(r + formats::kPriceBarVolume, &volume, 8);
    std::memcpy(r + formats::kPriceBarSplit, &split, 2);
  }
  return bytes;
}

TEST(PriceSeriesReference, ParseAndAdjustAgreeWithThePlainRules) {
  std::mt19937_64 rng(41);
  // One series of each kind carried from file to file, as a run loads them: LastBar carries over
  // when a file has no bar.
  PriceSeries fast, plain;
  for (int n = 0; n < 5000; ++n) {
    const std::string bytes = RandomFile(rng);
    ParsePriceSeries(bytes, fast);
    reference::ParsePriceSeries(bytes, plain);
    ASSERT_TRUE(SameSeries(fast, plain)) << "file " << n << " after parsing";
    AdjustForSplits(fast);
    reference::AdjustForSplits(plain);
    ASSERT_TRUE(SameSeries(fast, plain)) << "file " << n << " after the split adjustment";
  }
}

}  // namespace
}  // namespace korvane
