#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/series.h"
#include "base/status.h"

namespace korvane {

// One passing stock as the results file shows it. Every number already holds its column's rounding,
// so writing is plain formatting. Texts are CP932 bytes, as they go into the file.
struct ResultRow {
  int code = 0;
  std::string name;           // the 16 name bytes with ASCII blanks trimmed on both sides
  float close = 0;            // raw close at the screening bar
  std::string change_symbol;  // "△", "▼" or "＝"
  float change = 0;           // adjusted close minus the adjusted close of the bar before
  float percent_change = 0;
  double volume = 0;
  float trading_index = 0;
  float deviation = 0;      // 25-bar deviation
  std::string ma5_symbol;   // direction of the 5-bar average
  std::string ma25_symbol;  // direction of the 25-bar average
  float volume_ratio = 0;
  float tovin = 0;
};

// The 16 name bytes of a stock entry with ASCII blanks trimmed on both sides. A blank is never the
// second byte of a double-byte character, so trimming bytes is the same as trimming characters.
std::string TrimmedName(std::string_view name_cp932);

// "△" above 0, "▼" below 0, "＝" otherwise; CP932 bytes.
const std::string& ChangeSymbol(float change);

// Direction of the average m at bar b from m(b - 2), m(b - 1), m(b): "∨" turned up, "∧" turned
// down, "↑" rising, "↓" falling, "＝" flat; CP932 bytes. Reads bars b - 2 to b; b must be 2 to 301.
const std::string& DirectionSymbol(const Series& m, int b);

// Percent change: change over the raw close of the bar before, times 100, as a float; 0 when that
// close is 0 or when ten times the percentage rounds (halves to even) to 0; otherwise rounded to
// one decimal, halves away from zero.
float PercentChangeColumn(float change, float previous_close);

// Ten times the value formed in single precision, rounded down to a whole number, divided by ten
// and written with one decimal: 3.27 -> 3.2, -3.27 -> -3.3, 1.3 -> 1.3 (deviation and volume
// ratio).
float RoundDownOneDecimal(float value);

// The trading index rounded down to a whole number: 37.9 -> 37.
float TradingIndexColumn(float value);

// RoundOneDecimal (one decimal through the value's decimal text, halves away from zero), computed
// with exact arithmetic where the value allows it and through the text otherwise: the same result
// for every value, without the text round trip for the values the columns usually hold.
float RoundOneDecimalExact(float value);
double RoundOneDecimalExact(double value);

// A number as the results file writes it (FormatFloat, FormatDouble: plain decimal text at 7 or 15
// significant digits), appended to `out`: whole numbers and numbers of tenths straight from their
// digits, any other value through the decimal text.
void AppendFloatColumn(float value, std::string& out);
void AppendDoubleColumn(double value, std::string& out);
std::string FormatFloatColumn(float value);
std::string FormatDoubleColumn(double value);

// A number cell of a results file: a plain decimal number, or one of the texts a value without
// digits is written as ("Infinity", "-Infinity", "NaN", as a volume ratio over a period without
// volume comes out).
bool IsPlainDecimal(std::string_view text);
bool IsResultsNumber(std::string_view text);
// Whether column `column` (0 to 13) of the results file holds text (the name, the change symbol
// and the two direction symbols) rather than a number.
bool IsTextColumn(int column);
// The value of a number cell for sorting and comparing: ±infinity for the infinite texts, nothing
// for "NaN" and for a text that is not a number.
std::optional<double> ResultsNumber(std::string_view text);

// The lines of the results file, CP932 with CR LF: the date and count in print form, the header,
// then one line per row with its running number.
std::string EncodeResultsFile(int32_t screen_date, const std::vector<ResultRow>& rows);

// The number of columns of a results row, and the title of column `column` (0 to 13) as the
// header writes it, in UTF-8 ("Ｎｏ．", "銘柄コード", ...); empty outside 0..13.
inline constexpr int kResultsColumns = 14;
std::string_view ResultsColumnTitle(int column);

// A results file read back for display: every text decoded to UTF-8.
struct ResultsFileView {
  int32_t screen_date = 0;
  int count = 0;
  std::vector<std::string> titles;             // the 14 header titles
  std::vector<std::vector<std::string>> rows;  // 14 cells per row, as written (quotes removed)
  std::vector<bool> quoted;                    // per column of the first row: written as a text
};

// The most a reader takes of a results file: some 150 bytes a row, so room for far more passing
// stocks than a market lists.
inline constexpr size_t kMaxResultsFileSize = size_t{64} << 20;

// Reads the bytes of a results file. Fails, naming `file_name` and the line, when the date or count
// line is not a whole number in print form, the header is not the 14 titles, a row does not hold
// 14 items, a number column holds anything but a number cell (IsResultsNumber), or the count
// differs from the number of rows.
StatusOr<ResultsFileView> ParseResultsFile(std::string_view bytes, const std::string& file_name);

}  // namespace korvane
