#pragma once

#include <string_view>

#include "data/price_series.h"

// Plain versions of the series loader's rules (data/price_series.h), one bar at a time.

namespace korvane::reference {

// ParsePriceSeries: the records into the raw arrays, then LastBar, empty volumes, missing bars and
// FirstBar. Leaves the adjusted arrays alone.
void ParsePriceSeries(std::string_view bytes, PriceSeries& series);

// AdjustForSplits: the adjusted arrays from the raw prices, each split applied to the bars before
// it, the latest split first.
void AdjustForSplits(PriceSeries& series);

}  // namespace korvane::reference
