#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "importer/form_bars.h"
#include "importer/import_plan.h"
#include "importer/import_prices.h"
#include "importer/row_store.h"

namespace korvane {

// The first stage of an import: the rows of every source, checked, by code.

// What reading hands on to the later stages.
struct SourceRows {
  explicit SourceRows(size_t budget_bytes) : store(budget_bytes) {}
  RowStore store;                        // the good rows after `after_day`, by code
  DayTally days;                         // every good row's day, those before `after_day` too
  std::vector<std::string> names;        // each source as messages name it
  std::vector<SourceReading> readings;   // how each source's splits are read
  std::optional<uint32_t> index_source;  // the source that is an index of its own (1001)
  bool reference_rows = false;           // some source gave rows of 1001
  // The first source other than the index that gave rows of 1001.
  std::optional<std::string> reference_source;
  // --strict: the bad row that stopped the reading.
  std::optional<BadRow> first_bad;
};

// How the rows are read: rows dated on or before `after_day` (an update's last day; 0 for none)
// are counted and passed over; `budget_bytes` bounds the rows held in memory.
struct ReadingOptions {
  int32_t after_day = 0;
  bool strict = false;
  PriceAdjustment prices = PriceAdjustment::kAuto;
  size_t budget_bytes = kRowStoreBytes;
};

// Reads the CSV files of `options.sources` (files, and folders of per-code files) and the index
// file, counting what is read and passed over in `summary` (files_read, rows, bad_rows,
// passed_over, prices) and reporting through `callbacks`. Fails, naming the file, when a source
// is missing, unreadable or lacks a needed column, or the rows cannot be put aside.
StatusOr<SourceRows> ReadCsvSources(const ImportOptions& options, const ReadingOptions& reading,
                                    ImportSummary& summary, const ImportCallbacks& callbacks);

// The rows of `input` checked as the rows of a file are, with the same counts in `summary`.
StatusOr<SourceRows> ReadDailyRows(const DailyRowsInput& input, const ReadingOptions& reading,
                                   ImportSummary& summary, const ImportCallbacks& callbacks);

}  // namespace korvane
