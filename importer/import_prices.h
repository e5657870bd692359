#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "importer/import_plan.h"
#include "importer/import_types.h"
#include "importer/price_text.h"
#include "importer/row_store.h"
#include "importer/stage_files.h"
#include "importer/stock_list.h"

namespace korvane {

// An import of daily prices into a data directory, as a pipeline of stages that each take and
// return values: read the sources (price_csv.h, row_store.h), plan the days and calendars
// (import_plan.h), form each code's bars (form_bars.h) and the reference index, stage the files'
// bytes (stage_files.h) and commit them (import_commit.h), the one stage that writes. The
// directory's manifest (kImportManifestFile) marks it as written by an import: an import writes
// over such a directory, or adds days to it with `update`, and refuses any other directory that
// is not empty.

// Where and how an import writes: shared by the import of CSV files and of rows in memory.
struct ImportTarget {
  std::filesystem::path data_dir;  // the data directory to write
  // Writes "driver" naming the data directory into this working directory.
  std::optional<std::filesystem::path> driver_workdir;
  bool update = false;  // add the days after the last one imported to an earlier import
  bool strict = false;  // stop at the first bad row, writing nothing
  // Another import or fetch into the same directory is waited for; otherwise the import refuses
  // at once (import_lock.h).
  bool wait = false;
  // The caller holds the folder's lock already (a fetch holds it for its whole run).
  bool locked = false;
  // Import a last day on which fewer than half of the codes of the day before have a row, which
  // is otherwise held back (a partial download).
  bool keep_partial_days = false;
  // The most memory the rows read take; beyond it they go to a temporary file (row_store.h).
  size_t row_memory = kRowStoreBytes;
  // Tests only: putting the files into place stops after so many steps, as a kill there would
  // leave the folder (import_journal.h); negative: never.
  int stop_commit_after = -1;
};

struct ImportOptions : ImportTarget {
  // Long CSV files of many codes, per-code CSV files, or folders of per-code files named by code
  // ("7203.csv", "7203.T.csv").
  std::vector<std::filesystem::path> sources;
  std::optional<std::filesystem::path> stock_list;  // names, sections and index memberships
  std::optional<std::filesystem::path> index_file;  // daily rows of the reference index 1001
  PriceAdjustment prices = PriceAdjustment::kAuto;
};

struct ImportCallbacks {
  // A bad row, passed over (or, with `strict`, the one that stops the import).
  std::function<void(const BadRow&)> bad_row;
  // Things passed over or changed that are not bad rows: codes the files cannot hold, files in a
  // folder not named by a code, a split dropped, a file whose splits contradict each other, names
  // with characters Shift-JIS cannot hold. The summary counts them whatever is shown.
  std::function<void(const std::string&)> note;
  // The stage ("reading", "writing"), the work done and the whole, in `unit`s.
  std::function<void(const char* stage, const char* unit, int64_t done, int64_t total)> progress;
  // Called once when the import, about to put its files into place, has waited more than a moment
  // for commands reading the data directory (screens, backtests, the window) to end.
  std::function<void()> waiting;
};

// How the files with splits were read (their prices as traded, or adjusted already).
struct PriceReadings {
  int files_raw = 0;       // files whose splits were recorded
  int files_adjusted = 0;  // files whose splits were not: their prices take them in already
  int splits_applied = 0;  // split events of files read as traded
  int splits_not_applied = 0;
  PassedOver contradicting;  // files with splits of both kinds, read as their majority says
};

struct ImportSummary {
  std::filesystem::path data_dir;
  bool updated = false;            // days were added to an earlier import
  bool replaced_previous = false;  // an earlier import was written over
  int files_read = 0;
  int64_t rows = 0;  // data rows read (a file of tickers side by side: one per ticker and day)
  std::array<PassedOver, kRowProblemKinds> bad_rows;   // bad rows passed over, by kind
  std::array<PassedOver, kPassOverKinds> passed_over;  // rows and files passed over, by kind
  int codes = 0;                                       // codes with series files
  int codes_new = 0;                                   // update: codes that had no files before
  int codes_outside_window = 0;       // codes left out: no bar in any of the 300-bar windows
  int days = 0;                       // trading days imported (update: the new days)
  int first_date = 0, last_date = 0;  // YYYYMMDD of the trading days in the directory's data
  // A new import of more days than the bars hold: the oldest days that lie before the 300 daily
  // bars (taken in by the weekly and monthly bars only), before the weekly bars too (monthly
  // only), and before all three (left out); the first day on the daily bars.
  int days_before_daily = 0, days_before_weekly = 0, days_before_monthly = 0;
  int first_daily_date = 0;
  int splits = 0;  // rows imported with a split
  PriceReadings prices;
  std::vector<HeldBackDay> held_back;  // partial last days held back (day numbers)
  int no_trading_days = 0;             // days with rows on which no code traded
  int padded_days = 0;    // calendar dates before the first trading day, filling the 300 bars
  std::string reference;  // how the reference index 1001 was made
  int listed = 0;         // stocks in the stock list
  int listed_without_prices = 0;
  bool stock_list = false;
  int files_written = 0;
  int files_unchanged = 0;  // update: files whose bytes stayed the same, left alone
  int files_removed = 0;    // files of an earlier import that the new one does not write
  std::string driver;       // the driver file written, if any

  int64_t rows_skipped() const;  // bad rows passed over
};

// How an import ended: the summary, or a failure whose message names the file; `writing` tells a
// failure while writing (the data directory is left as it was, or for a failure while renaming,
// with the files renamed so far) from one of the input or the options (nothing written).
struct ImportOutcome {
  Status status;
  bool writing = false;
  ImportSummary summary;
};

// Reads the daily rows of every source (ReadPriceFile: long files, per-code files, the three-line
// header of tickers side by side, an investing site's export) and writes the data directory: the
// daily, weekly and monthly series of every code over the last 300 bars of each calendar, the
// calendars, the reference index 1001 (from `index_file`, from the sources' own rows of 1001, or
// else an equal-weighted index of the stocks), INDEX1 to INDEX9, the code tables of the stock list
// and the manifest. The trading days are the days some code has a volume on; partial last days
// are held back unless `keep_partial_days`; each file's splits are recorded or not as `prices`
// says. The rows held in memory never pass `row_memory`. Every file is staged first and put into
// place only when all have been staged, so a failure while staging leaves the directory as it
// was. With `update` the directory must hold an earlier import: rows dated after its last day are
// added, the windows move on, and only files whose bytes change are rewritten; the result equals
// importing all the rows at once.
ImportOutcome ImportPrices(const ImportOptions& options, const ImportCallbacks& callbacks);

// Daily rows that come from elsewhere than CSV files, such as a data API.

// How a row gives the split that takes effect on its day.
enum class SplitForm {
  kFactor,   // the factor by which earlier prices are multiplied: 0.5 for one share into two
  kPercent,  // the split percentage as the series files hold it: 100 for one share into two
  kRatio,    // new shares per old share: 2 for one share into two
};

// One day of one code. Prices and volume as the source gives them (each price is stored as the
// float nearest to it); a day without trading is left out, or given with NaN (or 0) for all four
// prices and the volume. `split` is 0 on a day without a split, whatever the form (a factor or
// ratio of 1 is no split either).
struct DailyRow {
  int yyyymmdd = 0;
  double open = 0, high = 0, low = 0, close = 0;
  double volume = 0;
  double split = 0;
};

struct CodeDailyRows {
  int code = 0;                // four digits (ParseImportCode reads "72030" and "7203.T" as 7203)
  std::vector<DailyRow> rows;  // in any order
};

struct DailyRowsInput {
  // How messages name where the rows came from ("J-Quants API"); a bad row is named by this, its
  // code and its date.
  std::string source;
  SplitForm split_form = SplitForm::kFactor;
  PriceAdjustment prices = PriceAdjustment::kRaw;
  std::vector<CodeDailyRows> codes;
  // The rows of the reference index 1001; without them the import forms an equal-weighted index
  // of the stocks (an update keeps what the earlier import did).
  std::optional<std::vector<DailyRow>> reference_index;
  // Names, sections and memberships, as ReadStockList gives them; without it, every code is named
  // by its code and no code table is written (an update keeps the earlier names and tables).
  std::optional<std::vector<ListedStock>> stocks;
};

// Imports daily rows held in memory into `target` exactly as ImportPrices imports the same rows
// read from CSV files: the same checks of every row (bad rows reported through `callbacks` and
// counted in the summary), trading days, held-back partial last day, calendars, bars, reference
// index, stock master and code tables, and the same all-or-nothing writing, fresh or as an
// update. `input` is only read; the summary's `files_read` is 0.
ImportOutcome ImportDailyRows(const DailyRowsInput& input, const ImportTarget& target,
                              const ImportCallbacks& callbacks);

// The last trading day (YYYYMMDD) of the import in `data_dir`; nothing when the folder holds no
// import, or one whose writing was interrupted. What an update adds starts the day after.
std::optional<int> LastImportedDate(const std::filesystem::path& data_dir);

}  // namespace korvane
