#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/status.h"
#include "importer/csv_stream.h"

namespace korvane {

// The columns of a price file, as its header names them.

// The fields of a code's day that a row gives.
enum class PriceField { kOpen, kHigh, kLow, kClose, kVolume, kSplit };
inline constexpr int kPriceFields = 6;

// How a split column gives a split.
enum class SplitKind {
  kFactor,   // AdjustmentFactor: earlier prices are multiplied by it (0.5: one share into two)
  kPercent,  // Split: the percentage as the series files hold it (100: one share into two)
  kRatio,    // Stock Splits: new shares per old share (2: one share into two; 0: none)
};

// The columns of one code's fields, -1 for a field the file does not give.
struct PriceColumns {
  std::array<int, kPriceFields> at{-1, -1, -1, -1, -1, -1};
  int operator[](PriceField field) const { return at[static_cast<size_t>(field)]; }
};

// The columns of a code in a file of several codes side by side (the three-line header).
struct TickerColumns {
  std::string ticker;  // as the header writes it ("7203.T")
  PriceColumns columns;
};

struct PriceHeader {
  int lines = 1;  // header lines: 1, or 3 for the three-line form
  // A title line before the header, naming no column ("7203 東証プライム トヨタ自動車(株)"): 1
  // when there is one, and the code its first word gives (0 for none).
  int title_lines = 0;
  int title_code = 0;
  int date = -1;
  int code = -1;  // a Code column: rows of many codes (the long form)
  SplitKind split_kind = SplitKind::kRatio;
  // One line: the columns of the file's code (or of the Code column's). Three lines: one entry
  // per ticker, in the order the header first names them.
  std::vector<TickerColumns> tickers;
  int needed = 0;  // one more than the highest column read
};

// Reads the header of a price file item by item, keeping only what names a column it reads (so a
// header line of any length costs memory for its known columns alone):
// - one line naming the columns, matched without regard to letter case, blanks, "_" or "-":
//   Date (日付, 日付け, 年月日, <DATE>), Code (コード, 銘柄コード, Symbol, Ticker, <TICKER>), Open
//   (始値, O, <OPEN>), High (高値, H, <HIGH>), Low (安値, L, <LOW>), Close (終値, Price, C,
//   <CLOSE>), Volume (出来高, 売買高, 出来高(株), Vol., Vo, <VOL>) and at most one split column:
//   AdjustmentFactor (AdjFactor), Split or Stock Splits; other columns are passed over; an empty
//   first name is the date (a table written with its date index unnamed);
// - after a title line that names no column, as a Japanese site writes one above the header
//   ("7203 東証プライム トヨタ自動車(株)", its first word the code);
// - or the three lines a Python download library writes for one or several tickers: a line
//   starting "Price" naming each column's field, a line starting "Ticker" naming each column's
//   ticker (the two in either order), and a line starting "Date"; columns grouped by ticker or by
//   field; an older version leaves the first cells of the first two lines empty. Adj Close is
//   passed over.
// Fails, naming the file and listing at most a few of the names found, when a needed column is
// missing or two split columns are given.
StatusOr<PriceHeader> ReadPriceHeader(CsvStream& stream, const std::string& file_name);

}  // namespace korvane
