#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "samplemarket/sample_csv.h"
#include "samplemarket/sample_market.h"

namespace korvane::testing {

// The sample market's whole daily history as the CSV files a trader would import.

// Which rows go into a long file: the trading days first_day to last_day (indices into the
// history's days), the codes not left out.
struct RowSelection {
  size_t first_day = 0;
  size_t last_day = SIZE_MAX;
  std::set<int> leave_out;
};

// One long file: Date (YYYY-MM-DD), Code, Open, High, Low, Close, Volume, AdjustmentFactor (the
// factor 1 / (1 + p / 100) on the day of a split of p percent, 1 on other days), rows ordered by
// date, then code; UTF-8.
void WriteLongPriceCsv(const SampleMarketHistory& history, const std::filesystem::path& file,
                       const RowSelection& selection = {});

// A folder of per-code files "CODE.csv" (every fifth one "CODE.T.csv"): Date (YYYYMMDD), Open,
// High, Low, Close, Volume, Split (the percentage on the day of a split, empty otherwise).
void WritePerCodePriceCsv(const SampleMarketHistory& history, const std::filesystem::path& folder);

// The stock list: Code, Name, Segment (Prime, Standard or Growth from the section tables) and one
// yes/no column per other table; the codes of the tables that have no series are listed without
// a name. In UTF-8 with a byte-order mark, or in CP932.
void WriteStockListCsv(const SampleMarketHistory& history, const std::filesystem::path& file,
                       bool cp932);

using korvane::ShortestText;

}  // namespace korvane::testing
