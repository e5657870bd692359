#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "samplemarket/sample_market.h"

namespace korvane {

// The sample market's daily history as the long price file a trader would import: Date
// (YYYY-MM-DD), Code, Open, High, Low, Close, Volume, AdjustmentFactor (the factor
// 1 / (1 + p / 100) on the day of a split of p percent, 1 on other days), rows ordered by date,
// then code; UTF-8. The rows of the trading days first_day to last_day (indices into the
// history's days; last_day past the end means the last day), the codes in `leave_out` left out.
std::string SampleLongPriceCsv(const SampleMarketHistory& history, size_t first_day = 0,
                               size_t last_day = SIZE_MAX, const std::set<int>& leave_out = {});

// Prices and volumes as the shortest decimal text that reads back to the same value.
std::string ShortestText(float value);
std::string ShortestText(double value);

}  // namespace korvane
