#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "marketfiles/series_bars.h"

namespace korvane {

// The codes the package's files can hold: four-digit codes.
inline constexpr int kFirstImportCode = 1001;
inline constexpr int kLastImportCode = 9999;
// Dates a calendar file can hold as YYMMDD: 1980-01-01 to 2079-12-31.
inline constexpr int kFirstImportDate = 19800101;
inline constexpr int kLastImportDate = 20791231;

// The kinds of rows an import passes over.
enum class RowProblem {
  kBadNumber,       // a price, volume or split that is not a number, or is missing
  kBadDate,         // a date that is not a date in one of the accepted forms
  kDateOutOfRange,  // a date before 1980 or after 2079
  kPriceNotAboveZero,
  kHighBelowLow,
  kNegativeVolume,
  kBadSplit,        // an adjustment factor or split the files cannot hold
  kDuplicateDate,   // a second row for the same code and date
  kDateOutOfOrder,  // a date against the order of the code's earlier rows in the same file
};
inline constexpr int kRowProblemKinds = 9;
// A short name of the kind for summaries ("high below low").
const char* RowProblemName(RowProblem problem);

// A row passed over, with a message for a person: `file` line N: what is wrong.
struct BadRow {
  RowProblem problem = RowProblem::kBadNumber;
  std::string file;
  int line = 0;
  std::string message;
};

// One day of one code as read: the day number (days since 1970-01-01), where it came from, and
// the bar (prices, volume, split percentage on the day).
struct PriceRow {
  int32_t day = 0;
  uint32_t source = 0;  // index of the file among those read
  uint32_t line = 0;
  SeriesBar bar;
};

// Where the rows of a file go: one list per code, indexed by code.
struct PriceRows {
  PriceRows() : by_code(kLastImportCode + 1) {}
  std::vector<std::vector<PriceRow>> by_code;
};

// How a file is read.
struct PriceFileOptions {
  std::string name;         // the file as messages name it
  uint32_t source = 0;      // stored with each row
  int file_code = 0;        // the code of every row when the file has no Code column (0: none)
  bool force_code = false;  // every row gets `file_code`, a Code column or not (an index file)
};

// What the reader reports besides rows.
struct PriceFileCallbacks {
  // A bad row; returns false to stop reading (the strict mode).
  std::function<bool(const BadRow&)> bad_row;
  // A code that the files cannot hold (not four digits), reported at the end of the file once per
  // code with the number of its rows.
  std::function<void(const std::string& code, int64_t rows)> unstorable_code;
  // Bytes read so far, now and then.
  std::function<void(size_t bytes)> progress;
};

// What a file held besides its rows.
struct PriceFileResult {
  int64_t rows = 0;        // data rows read (bad ones and days without trading included)
  int64_t stored = 0;      // rows added to the lists
  int64_t no_trade = 0;    // rows without prices (a day without trading): left out
  int64_t unstorable = 0;  // rows of codes the files cannot hold: left out
  int64_t splits = 0;      // stored rows with a split
  bool stopped = false;    // bad_row asked to stop
};

// Reads the comma-separated daily prices in `bytes` (UTF-8 with or without a byte-order mark, or
// CP932) and appends each good row to `rows`. The first line names the columns, matched without
// regard to letter case, blanks, "_" or "-": Date, Code, Open, High, Low, Close and Volume (also
// in Japanese: 日付, コード or 銘柄コード, 始値, 高値, 安値, 終値, 出来高), and at most one split
// column: AdjustmentFactor (the factor by which earlier prices are multiplied: 0.5 is a split
// into two), Split (the percentage as the series files hold it: 100) or Stock Splits (the new
// shares per old share: 2; 0 for none). Other columns are passed over. Fails, naming the file,
// when a needed column is missing or the file has no Code column and no `file_code`.
// Good rows of one code follow each other in the order of their dates, rising or falling as the
// first two say; a row without prices (all four empty, the volume empty or 0) is a day without
// trading and is left out.
StatusOr<PriceFileResult> ReadPriceFile(std::string_view bytes, const PriceFileOptions& options,
                                        const PriceFileCallbacks& callbacks, PriceRows& rows);

// The code in a per-code file name ("7203.csv", "7203.T.csv", "7203.JP.csv"): the digits before
// the first dot, when the name ends in ".csv" (any letter case). `code_text` receives the text
// before the first dot for names that end in ".csv". 0 when the name is not a code's file or the
// code cannot be stored.
int CodeOfFileName(std::string_view file_name, std::string* code_text = nullptr);

// A date in the forms YYYYMMDD, YYYY-MM-DD or YYYY/MM/DD (month and day may have one digit when
// separated), optionally followed by a time after a blank or "T", as a day number; nothing when
// the text is not a real date.
std::optional<int> ParseImportDate(std::string_view text);

// A stock code: four digits, or five ending in 0 (the form with a check digit, 72030 for 7203),
// optionally followed by a market suffix (".T"). 0 when the text is not such a code.
int ParseImportCode(std::string_view text);

// Text of a file in UTF-8: a byte-order mark dropped, CP932 decoded when the bytes are not UTF-8.
std::string TextAsUtf8(std::string_view bytes);

// The key a column name is matched by: ASCII letters in lower case, blanks, "_" and "-" dropped.
std::string ColumnKey(std::string_view name);

}  // namespace korvane
