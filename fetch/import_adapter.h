#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "fetch/market_rows.h"
#include "importer/import_prices.h"
#include "importer/stock_list.h"

namespace korvane {

// What a fetch hands to the importer.
struct FetchImportRequest {
  const FetchedMarket* market = nullptr;
  const std::vector<ListedStock>* stocks = nullptr;
  const std::vector<FetchedBar>* reference = nullptr;  // null: the importer's equal-weighted index
  std::filesystem::path data_dir;
  bool update = false;  // add the days to the earlier import in data_dir
  std::optional<std::filesystem::path> driver_workdir;
};

// Runs the import of the fetched rows, stock list and reference rows into the data directory, with
// the importer's guarantees: every file is written to a temporary file first and renamed into
// place only when all are written; with `update` only the files whose bytes change are rewritten.
// Until the importer takes rows in memory, this passes them as the files `korvane-cli import`
// reads (a long price file with AdjustmentFactor, a stock list naming the code tables, the index
// rows in the per-code layout), written to a private temporary folder that is removed afterwards.
ImportOutcome ImportFetchedMarket(const FetchImportRequest& request,
                                  const ImportCallbacks& callbacks);

}  // namespace korvane
