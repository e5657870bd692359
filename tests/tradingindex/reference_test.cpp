// Checks the trading index against plain per-bar versions of its windowed components and of the
// scoring, on random series with ties, zeros, signed zeros, NaNs and infinities.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "tradingindex/components.h"
#include "tradingindex/score_ladder.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

void PlainRsi14(const Series& close, int last_bar, Series& out) {
  for (int i = 15; i <= last_bar; ++i) {
    double u = 0.0, d = 0.0;
    for (int j = i - 13; j <= i; ++j) {
      const double change = static_cast<double>(close[j]) - close[j - 1];
      if (change > 0) u += change;
      if (change < 0) d -= change;
    }
    double up = u / 14;
    if (up == 0) up = 0.000001;
    out[i] = static_cast<float>(100 / ((d / 14) / up + 1));
  }
}

void PlainPsychLine12(const Series& close, int last_bar, Series& out) {
  for (int i = 13; i <= last_bar; ++i) {
    int c = 0, f = 0;
    for (int j = i - 11; j <= i; ++j) {
      if (close[j - 1] < close[j]) c = c + 1, f = 1;
      if (close[j - 1] > close[j]) f = 0;
      if (f == 1 && close[j - 1] == close[j]) c = c + 1, f = 0;
    }
    out[i] = static_cast<float>(c / 12.0 * 100);
  }
}

void PlainPercentR30(const PriceSeries& s, int last_bar, Series& out) {
  for (int i = 31; i <= last_bar; ++i) {
    float hh = s.AdjHigh[i - 29];
    for (int j = i - 29; j <= i - 1; ++j) {
      if (s.AdjHigh[j] > hh) hh = s.AdjHigh[j];
    }
    float ll = hh;
    for (int j = i - 29; j <= i - 1; ++j) {
      if (s.AdjLow[j] < ll) ll = s.AdjLow[j];
    }
    if (hh - ll != 0.0f) out[i] = (hh - s.AdjClose[i]) / (hh - ll) * 100.0f;
  }
}

void PlainRci9(const Series& close, int last_bar, Series& out) {
  for (int i = 10; i <= last_bar; ++i) {
    int d = 0;
    for (int p = 1; p <= 9; ++p) {
      int r = 1;
      for (int q = 1; q <= 9; ++q) r += close[i - 9 + q] < close[i - 9 + p];
      d += (p - r) * (p - r);
    }
    out[i] = (1.0f - static_cast<float>(6 * d) / 720.0f) * 100.0f;
  }
}

void PlainVolumeBalance6(const PriceSeries& s, int last_bar, Series& out) {
  for (int i = 7; i <= last_bar; ++i) {
    double up = 0, down = 0, total = 0;
    for (int j = i - 5; j <= i; ++j) {
      if (s.AdjOpen[j] < s.AdjClose[j]) {
        up += s.Volume[j];
      } else {
        down += s.Volume[j];
      }
      total += s.Volume[j];
    }
    if (total != 0) out[i] = static_cast<float>((up - down) / total * 100);
  }
}

void PlainIndex(const TradingIndexComponents& c, int last_bar, Series& index) {
  const Series* all[] = {&c.Rsi14,           &c.PsychLine12, &c.VwmaExcursion13,
                         &c.TurnoverGap4x13, &c.VwmaGap4x13, &c.PercentR30,
                         &c.MaGap26,         &c.Rci9,        &c.VolumeBalance6};
  for (int i = 31; i <= last_bar; ++i) {
    double sum = 0;
    for (int k = 0; k < 9; ++k) sum += ScoreOnLadder(kTradingIndexLadders[k], (*all[k])[i]);
    const float mean = static_cast<float>(sum / 9);
    index[i] = static_cast<float>(100 - static_cast<double>(mean));
  }
}

void ExpectSameBits(const Series& actual, const Series& expected, const char* name) {
  for (int i = 0; i < kSeriesSlots; ++i) {
    EXPECT_EQ(std::bit_cast<uint32_t>(actual[i]), std::bit_cast<uint32_t>(expected[i]))
        << name << " bar " << i << ": " << actual[i] << " vs " << expected[i];
  }
}

// Prices on a coarse grid so that windows hold many ties, with now and then a special value.
PriceSeries RandomSeries(std::mt19937& rng) {
  std::uniform_int_distribution<int> level(95, 105), pick(0, 99), special(0, 5), bar(0, 300);
  const float kSpecial[] = {
      0.0f,  -0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
      1e30f, 0.1f};
  auto price = [&] {
    return pick(rng) < 3 ? kSpecial[special(rng)] : static_cast<float>(level(rng)) / 4.0f;
  };
  PriceSeries s;
  s.LastBar = static_cast<float>(bar(rng));
  for (int i = 1; i <= 300; ++i) {
    s.AdjOpen[i] = price();
    s.AdjHigh[i] = price();
    s.AdjLow[i] = price();
    s.AdjClose[i] = price();
    s.Volume[i] = pick(rng) < 2 ? 0.0 : 100.0 * (1 + pick(rng)) + 0.1 * pick(rng);
  }
  return s;
}

TEST(ReferenceTest, RandomSeriesMatchPlainPerBarVersions) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 300; ++round) {
    const PriceSeries s = RandomSeries(rng);
    const int last_bar = s.last_bar();
    SCOPED_TRACE(::testing::Message() << "round " << round << ", LastBar " << last_bar);
    TradingIndexComponents actual;
    ComputeTradingIndexComponents(s, actual);

    Series rsi{}, psych{}, percent_r{}, rci{}, balance{};
    PlainRsi14(s.AdjClose, last_bar, rsi);
    PlainPsychLine12(s.AdjClose, last_bar, psych);
    PlainPercentR30(s, last_bar, percent_r);
    PlainRci9(s.AdjClose, last_bar, rci);
    PlainVolumeBalance6(s, last_bar, balance);
    ExpectSameBits(actual.Rsi14, rsi, "Rsi14");
    ExpectSameBits(actual.PsychLine12, psych, "PsychLine12");
    ExpectSameBits(actual.PercentR30, percent_r, "PercentR30");
    ExpectSameBits(actual.Rci9, rci, "Rci9");
    ExpectSameBits(actual.VolumeBalance6, balance, "VolumeBalance6");

    Series index{}, plain_index{};
    ComputeTradingIndex(s, index);
    PlainIndex(actual, last_bar, plain_index);
    ExpectSameBits(index, plain_index, "index");
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace korvane
