#pragma once

#include "data/formats.h"

namespace korvane {

// The periods a screening fixes; the user types the others (Parameter).

// The Tovin line of the criterion and of the results column: an RSI from bar 15 over 14 changes
// and an RCI from bar 9 over 9 bars, both of the adjusted close.
inline constexpr float kTovinRsiFirstBar = 15;
inline constexpr float kTovinRsiPeriod = 14;
inline constexpr float kTovinRciFirstBar = 9;
inline constexpr float kTovinRciPeriod = 9;

// The Bollinger bands of the band criteria: a 25-bar average of the typical price and deviations
// over 25 bars, at 1, 2 and 3 standard deviations; the middle line must rise on each of 5 bars.
inline constexpr float kBandAveragePeriod = 25;
inline constexpr float kBandDeviationWindow = 25;
inline constexpr int kBandRisingBars = 5;

// The average and deviation columns of the results: 5- and 25-bar averages of the adjusted close,
// the deviation from the 25-bar one.
inline constexpr float kShortAveragePeriod = 5;
inline constexpr float kLongAveragePeriod = 25;

// A stock needs this many weekly bars before the screening week, and daily bars before the
// screening bar, counted from its first bar with a close.
inline constexpr int kHistoryBars = 52;

// Codes below this one (market indices and the like) are never screened.
inline constexpr float kFirstStockCode = formats::kFirstStockCode;

}  // namespace korvane
