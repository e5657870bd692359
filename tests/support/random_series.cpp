#include "tests/support/random_series.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::testing {

PriceSeries RandomSeries::Next() {
  PriceSeries s;
  const int last = Chance(0.7) ? kBarCount : Int(0, kBarCount);
  const int first = Chance(0.6) ? 1 : Int(1, std::max(1, last));
  const double tick = Chance(0.3) ? 0.1 : (Chance(0.5) ? 1.0 : 5.0);
  const double spread = Chance(0.2) ? 0.0 : 0.02;  // 0: open, high, low and close all equal
  const bool fractional_volume = Chance(0.3);
  double price = std::round(Int(5, 5000) / tick) * tick;

  for (int j = first; j <= last; ++j) {
    if (!Chance(0.15)) {  // otherwise the close stays: a flat stretch
      price *= std::exp((Unit() - 0.5) * 0.06);
      price = std::max(tick, std::round(price / tick) * tick);
    }
    const double open =
        std::max(tick, std::round(price * (1 + (Unit() - 0.5) * spread) / tick) * tick);
    s.Open[j] = static_cast<float>(open);
    s.Close[j] = static_cast<float>(price);
    s.High[j] = static_cast<float>(std::max(open, price) +
                                   std::round(price * spread * Unit() / tick) * tick);
    s.Low[j] = static_cast<float>(
        std::max(0.0, std::min(open, price) - std::round(price * spread * Unit() / tick) * tick));
    double volume = std::round(1 + 100000 * Unit() * Unit());
    if (fractional_volume) volume += std::round(Unit() * 10) / 10;
    s.Volume[j] = volume;
  }
  for (int j = 1; j < first; ++j) s.Volume[j] = 1;
  // A suspension: prices 0 inside the series, volume 1.
  if (Chance(0.3) && last > first + 2) {
    const int from = Int(first + 1, last - 1);
    const int to = std::min(last - 1, from + Int(0, 12));
    for (int j = from; j <= to; ++j) {
      s.Open[j] = s.High[j] = s.Low[j] = s.Close[j] = 0;
      s.Volume[j] = 1;
    }
  }
  // Stray prices after LastBar: a close without an open, as a file may hold.
  if (Chance(0.3)) {
    for (int j = last + 1; j <= kBarCount; ++j) {
      s.Close[j] = s.High[j] = s.Low[j] =
          static_cast<float>(std::round(Int(1, 5000) / tick) * tick);
      s.Volume[j] = Chance(0.5) ? 0 : Int(1, 1000);
    }
  }
  // Now and then a value that is not a number, or an infinite one.
  if (Chance(0.05)) {
    const float odd = Chance(0.5) ? std::numeric_limits<float>::quiet_NaN()
                                  : std::numeric_limits<float>::infinity();
    Series* arrays[] = {&s.Open, &s.High, &s.Low, &s.Close};
    (*arrays[Int(0, 3)])[Int(1, kBarCount)] = odd;
  }

  s.AdjOpen = s.Open;
  s.AdjHigh = s.High;
  s.AdjLow = s.Low;
  s.AdjClose = s.Close;
  if (Chance(0.3)) {
    const int split = Int(2, kBarCount);
    const double factor = 1 / (1 + Int(1, 20) * 10 / 100.0);
    for (int j = 1; j < split; ++j) {
      for (Series* a : {&s.AdjOpen, &s.AdjHigh, &s.AdjLow, &s.AdjClose}) {
        (*a)[j] = static_cast<float>((*a)[j] * factor);
      }
    }
  }

  int first_close = 1;
  while (first_close <= kBarCount && s.Close[first_close] == 0) ++first_close;
  s.FirstBar = static_cast<float>(first_close);
  s.LastBar = static_cast<float>(Chance(0.05) ? Int(0, kBarCount) : last);
  return s;
}

float RandomSeries::Period() {
  const int pick = Int(0, 9);
  if (pick <= 3) return static_cast<float>(Int(1, 30));
  if (pick <= 5) return static_cast<float>(Int(1, kBarCount));
  if (pick == 6) return static_cast<float>(Chance(0.5) ? Int(1, 2) : Int(kBarCount - 1, kBarCount));
  if (pick == 7) return static_cast<float>(Int(1, 40)) + 0.5f;
  if (pick == 8) return static_cast<float>(Int(1, 30));
  const float odd[] = {0.0f, -1.0f, 301.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()};
  return odd[Int(0, 4)];
}

}  // namespace korvane::testing
