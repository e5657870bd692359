#pragma once

#include "data/price_series.h"
#include "data/stock_entry.h"
#include "screening/result_table.h"
#include "screening/screening_engine.h"

namespace korvane {

// The result series the columns read, computed only where they read them: bars bar - 2 to bar of
// the two averages, bar `bar` of the others. A bar an indicator does not write there keeps the
// value the series held before.
void ComputeResultSeries(const PriceSeries& daily, int bar, float volume_period,
                         ResultSeries& series);

// The row of a passing stock: its code and name from `entry`, prices and volume from the loaded
// daily series at `bar`, the trading index of its screening week, the indicator columns from
// `series` at `bar` (the averages at bar - 2 to bar).
ResultRow MakeResultRow(const StockEntry& entry, const PriceSeries& daily, int bar,
                        float trading_index, const ResultSeries& series);

}  // namespace korvane
