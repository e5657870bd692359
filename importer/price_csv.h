#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "importer/csv_stream.h"
#include "importer/import_types.h"
#include "importer/price_header.h"
#include "importer/price_text.h"
#include "importer/split_evidence.h"

namespace korvane {

// How a file is read.
struct PriceFileOptions {
  std::string name;         // the file as messages name it
  uint32_t source = 0;      // stored with each row
  int file_code = 0;        // the code of every row when the file has no Code column (0: none)
  bool force_code = false;  // every row gets `file_code`, a Code column or not (an index file)
};

// What the reader hands on besides its result.
struct PriceFileCallbacks {
  // Each good row with its code, in the file's order; a failure stops the reading with it.
  std::function<Status(int code, const PriceRow& row)> row;
  // A bad row; returns false to stop reading (the strict mode).
  std::function<bool(const BadRow&)> bad_row;
  // Something passed over that is not a bad row, named ("FILE line N", "FILE: code 130A");
  // `count` rows at once for a code the files cannot hold, reported at the end of the file.
  std::function<void(PassOver kind, const std::string& name, int64_t count)> passed_over;
  // A message about a row that is kept (a split dropped).
  std::function<void(const std::string&)> note;
  // Bytes read so far, now and then.
  std::function<void(uint64_t bytes)> progress;
};

// What a file held besides its rows.
struct PriceFileResult {
  int64_t rows = 0;      // data rows read, bad ones included; a row of N tickers counts N
  int64_t stored = 0;    // rows handed on
  bool stopped = false;  // bad_row asked to stop
  int header_lines = 1;  // 3 for the three-line header of tickers
  int tickers = 0;       // codes side by side (the three-line header)
  DateOrder date_order = DateOrder::kUnknown;  // of dates written NN/NN/YYYY
  SplitEvidence splits;                        // what the split rows say about the prices
};

// Reads the comma-separated daily prices of `stream` (UTF-8 with or without a byte-order mark, or
// CP932) a row at a time and hands each good row on through `callbacks.row`. The header is one
// line naming the columns (after a title line, perhaps) or the three lines of a Python download
// library (ReadPriceHeader). A
// row gives one day of one code: of its Code column, of `file_code` when the file has none, or
// one day of each ticker side by side. Items that hold no value ("", "null", "NaN", "-") are
// empty; numbers may have thousands separators and K, M or B suffixes; dates take the forms of
// ParseImportDate (dates written NN/NN/YYYY or NN/NN/NN in the order the file's dates show, read
// ahead and then again from the start). A row whose four prices are empty and whose volume is empty
// or 0 is a day without trading and is passed over; a price row with an empty volume has volume 0.
// A split the files cannot hold (a percentage above -100 and up to 32767) is dropped with a note
// and the row kept. Good rows of one code follow each other in the order of their dates, rising
// or falling as the first two say. Fails, naming the file, when the header lacks a needed column,
// the file has no code, or the stream fails.
StatusOr<PriceFileResult> ReadPriceFile(CsvStream& stream, const PriceFileOptions& options,
                                        const PriceFileCallbacks& callbacks);

// The same for a file's bytes in memory.
StatusOr<PriceFileResult> ReadPriceBytes(std::string_view bytes, const PriceFileOptions& options,
                                         const PriceFileCallbacks& callbacks);

// A split percentage from a split item's value as `kind` gives it: a factor f gives
// 100 / f - 100, a ratio r gives 100 r - 100 (0 for 0), both rounded to the nearest whole number,
// halves away from zero. Nothing when the value is not a split the series files can hold.
std::optional<int16_t> SplitPercent(double value, SplitKind kind);

}  // namespace korvane
