/*
 * Turns each indicator's periods into the span of bars it writes. Each period is rounded half to
 * even, and an empty span (first 1, last 0) is returned when a period falls outside what the
 * routine accepts. Spans ending at LastBar take it through LastWrittenBar, which caps it at
 * kBarCount. Spans ending at kBarCount do not look at the loaded series. StochasticBars fills in
 * its window counts before any check, so callers get them even when both spans stay empty.
 */
#include "indicators/written_bars.h"

#include <algorithm>

namespace korvane {

namespace {

bool CountInSeries(int count) { return count >= 1 && count <= kBarCount; }

}  // namespace

int LastWrittenBar(const PriceSeries& loaded) { return std::min(loaded.last_bar(), kBarCount); }

BarSpan MovingAverageBars(float n) {
  const int count = RoundHalfEven(n);
  if (!CountInSeries(count)) return {};
  return {count, kBarCount};
}

BarSpan MaDeviationBars(const PriceSeries& loaded, float n) {
  const int count = RoundHalfEven(n);
  if (!CountInSeries(count)) return {};
  int first = 1;
  while (first <= kBarCount && loaded.Close[first] == 0) ++first;
  if (first > kBarCount) return {};
  return {first + count - 1, LastWrittenBar(loaded)};
}

BarSpan VolumeRatioBars(const PriceSeries& loaded, float n) {
  const int count = RoundHalfEven(n);
  const int last = LastWrittenBar(loaded);
  // Example: with LastBar 20, N = 20 is empty, while N = 19 gives the single bar 20.
  if (count < 1 || count >= last) return {};
  return {count + 1, last};
}

BarSpan RsiBars(const PriceSeries& loaded, float p, float n) {
  const int offset = RoundHalfEven(p);
  const int count = RoundHalfEven(n);
  if (count < 1 || offset < count + 1 || offset > kBarCount) return {};
  // 301 stands for "no close": every start from there lies past bar 300.
  const int first_bar = std::clamp(loaded.first_bar(), 1, kBarCount + 1);
  // Example: P = 15 with FirstBar 0 clamps to 1 and starts at 15. FirstBar 301 starts past every
  // LastBar, so the span is empty.
  return {offset + first_bar - 1, LastWrittenBar(loaded)};
}

BarSpan RciBars(const PriceSeries& loaded, float p, float n) {
  const int first = RoundHalfEven(p);
  const int count = RoundHalfEven(n);
  if (count < 2 || count > kBarCount || first < count) return {};
  return {first, LastWrittenBar(loaded)};
}

BarSpan TovinLineBars(int last) { return {1, std::min(last, kBarCount)}; }

BarSpan BollingerMiddleBars(float p, float q) {
  const int average_bars = RoundHalfEven(p);
  if (!CountInSeries(average_bars) || !CountInSeries(RoundHalfEven(q))) return {};
  return {average_bars, kBarCount};
}

BarSpan BollingerUpperBars(const PriceSeries& loaded, float p, float q) {
  const int average_bars = RoundHalfEven(p);
  const int window_bars = RoundHalfEven(q);
  if (!CountInSeries(average_bars) || !CountInSeries(window_bars)) return {};
  // Example: P = 20 and Q = 25 start the upper band at bar 26.
  return {std::max(average_bars, window_bars) + 1, LastWrittenBar(loaded)};
}

StochasticWindows StochasticBars(const PriceSeries& loaded, float p, float q, float r) {
  StochasticWindows windows;
  windows.range_bars = RoundHalfEven(p);
  windows.sum_bars = RoundHalfEven(q);
  windows.slow_bars = RoundHalfEven(r);
  if (!CountInSeries(windows.range_bars) || !CountInSeries(windows.sum_bars)) return windows;
  const int start = windows.range_bars + windows.sum_bars;
  if (windows.slow_bars < 1 || windows.slow_bars > start) return windows;
  const int last = LastWrittenBar(loaded);
  // Example: P = 14 and Q = 3 give start 17, %D from 18 and slow %D from 17. When start equals
  // LastBar, %D is empty while slow %D holds one bar.
  if (start > last) return windows;
  windows.percent_d = {start + 1, last};
  windows.slow_d = {start, last};
  return windows;
}

BarSpan ComponentBars(const PriceSeries& loaded, int first_bar) {
  return {first_bar, LastWrittenBar(loaded)};
}

BarSpan TradingIndexBars(int last_bar) {
  return {kTradingIndexFirstBar, std::min(last_bar, kBarCount)};
}

}  // namespace korvane
