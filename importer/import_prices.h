#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "importer/price_csv.h"

namespace korvane {

// The file that marks a data directory as written by an import; an import writes over such a
// directory, or adds days to it with `update`, and refuses any other directory that is not empty.
inline constexpr char kImportManifestFile[] = "import-manifest.txt";

struct ImportOptions {
  // Long CSV files of many codes, per-code CSV files, or folders of per-code files named by code
  // ("7203.csv", "7203.T.csv").
  std::vector<std::filesystem::path> sources;
  std::filesystem::path data_dir;                   // the data directory to write
  std::optional<std::filesystem::path> stock_list;  // names, sections and index memberships
  std::optional<std::filesystem::path> index_file;  // daily rows of the reference index 1001
  // Writes "driver" naming the data directory into this working directory.
  std::optional<std::filesystem::path> driver_workdir;
  bool update = false;  // add the days after the last one imported to an earlier import
  bool strict = false;  // stop at the first bad row, writing nothing
};

struct ImportCallbacks {
  std::function<void(const BadRow&)> bad_row;
  // Things passed over that are not bad rows: codes the files cannot hold, files in a folder not
  // named by a code, names with characters Shift-JIS cannot hold.
  std::function<void(const std::string&)> note;
  // The stage ("reading", "writing"), the work done and the whole, in `unit`s.
  std::function<void(const char* stage, const char* unit, int64_t done, int64_t total)> progress;
};

struct ImportSummary {
  std::filesystem::path data_dir;
  bool updated = false;            // days were added to an earlier import
  bool replaced_previous = false;  // an earlier import was written over
  int files_read = 0;
  int64_t rows = 0;          // data rows read
  int64_t rows_skipped = 0;  // bad rows passed over
  std::array<int64_t, kRowProblemKinds> skipped_by_kind{};
  int64_t rows_without_trade = 0;     // rows without prices, left as missing bars
  int64_t rows_unstorable = 0;        // rows of codes the files cannot hold
  int64_t rows_already_imported = 0;  // update: rows dated on or before the last day imported
  int codes = 0;                      // codes with series files
  int codes_new = 0;                  // update: codes that had no files before
  int codes_outside_window = 0;       // codes left out: no bar in any of the 300-bar windows
  int days = 0;                       // trading days read (update: the new days)
  int first_date = 0, last_date = 0;  // YYYYMMDD of the trading days in the directory's data
  int splits = 0;                     // rows with a split
  int padded_days = 0;    // calendar dates before the first trading day, filling the 300 bars
  std::string reference;  // how the reference index 1001 was made
  int listed = 0;         // stocks in the stock list
  int listed_without_prices = 0;
  bool stock_list = false;
  int files_written = 0;
  int files_unchanged = 0;  // update: files whose bytes stayed the same, left alone
  int files_removed = 0;    // files of an earlier import that the new one does not write
  std::string driver;       // the driver file written, if any
};

// How an import ended: the summary, or a failure whose message names the file; `writing` tells a
// failure while writing (the data directory is left as it was, or for a failure while renaming,
// with the files renamed so far) from one of the input or the options (nothing written).
struct ImportOutcome {
  Status status;
  bool writing = false;
  ImportSummary summary;
};

// Reads the daily rows of every source and writes the data directory: the daily, weekly and
// monthly series of every code over the last 300 bars of each calendar, the calendars, the
// reference index 1001 (from `index_file`, from the sources' own rows of 1001, or else an
// equal-weighted index of the stocks), INDEX1 to INDEX9, the code tables of the stock list and the
// manifest. Every file is written to a temporary file first and renamed into place only when all
// have been written, so a failure leaves the directory as it was. With `update` the directory must
// hold an earlier import: rows dated after its last day are added, the windows move on, and only
// files whose bytes change are rewritten; the result equals importing all the rows at once.
ImportOutcome ImportPrices(const ImportOptions& options, const ImportCallbacks& callbacks);

}  // namespace korvane
