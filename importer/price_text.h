#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/formats.h"

namespace korvane {

// How the exports that traders have write the items of a price file: numbers, dates, codes and
// column names. Every function reads one item's text and keeps nothing.

// The codes the package's files can hold: four-digit codes.
inline constexpr int kFirstImportCode = 1001;
inline constexpr int kLastImportCode = 9999;
// The code of the reference index, and the first code of a stock.
inline constexpr int kReferenceIndexCode = static_cast<int>(formats::kReferenceCode);
inline constexpr int kFirstStockCode = static_cast<int>(formats::kFirstStockCode);
// Dates a calendar file can hold as YYMMDD: 1980-01-01 to 2079-12-31.
inline constexpr int kFirstImportDate = 19800101;
inline constexpr int kLastImportDate = 20791231;

// True for the text of an item that holds no value: blank, or "null", "NaN" or "-" (any letter
// case, blanks around), as exports write a missing price or a day without volume.
bool IsEmptyCell(std::string_view text);

// A number as exports write it: plain decimal text ("2835.0", "1.5e9"), thousands separators
// ("1,234.50", possible only in a quoted item), and a suffix K, M or B for thousands, millions
// and billions ("131.30M" is 131300000). The suffix moves the decimal point in the text, so the
// value is that of the decimal text written out ("131300000"), converted once. Nothing when the
// text is not such a number (an empty cell included).
std::optional<double> ParseCellDouble(std::string_view text);
// The same, to the float nearest to the decimal value.
std::optional<float> ParseCellFloat(std::string_view text);

// The order of day and month in dates written NN/NN/YYYY (and NN-NN-YYYY), which a file does not
// say: the English exports of one site write 12/24/2024, others 24/12/2024; and of year, month and
// day in dates written NN/NN/NN: Japanese sites write 24/12/25 (kYearFirst), others 25/12/24.
enum class DateOrder { kUnknown, kMonthFirst, kDayFirst, kYearFirst };

// A date as a day number (days since 1970-01-01), in the forms YYYYMMDD, YYYY-MM-DD, YYYY/MM/DD,
// YYYY.MM.DD (month and day may have one digit when separated), YYYY年M月D日, DD.MM.YYYY,
// NN/NN/YYYY and NN-NN-YYYY (by `order`; kUnknown reads them month first), NN/NN/YY with a
// two-digit year from 1980 to 2079 (by `order`; kUnknown reads YY/MM/DD) and "Dec 24, 2024";
// a time after a blank or "T" is passed over ("2024-12-24 00:00:00+09:00"). Nothing when the
// text is not a real date in one of these forms.
std::optional<int> ParseImportDate(std::string_view text, DateOrder order = DateOrder::kUnknown);

// What the text of a date says about the order of its day and month: kMonthFirst for NN/NN/YYYY
// whose second number is above 12, kDayFirst for one whose first number is, kUnknown otherwise.
DateOrder DateOrderOf(std::string_view text);

// True when `text` is a date written with the year last and day and month in an order that the
// text alone may not tell (NN/NN/YYYY, NN-NN-YYYY).
bool HasYearLastDate(std::string_view text);

// True when `text` is a date written NN/NN/NN, whose year may come first or last.
bool HasTwoDigitYearDate(std::string_view text);

// A stock code: four digits, or five ending in 0 (the form with a check digit, 72030 for 7203),
// optionally followed by a market suffix (".T"). 0 when the text is not such a code.
int ParseImportCode(std::string_view text);

// The code in a per-code file name, as sites and download scripts name them: "7203.csv",
// "7203.T.csv", "7203.jp.txt" (a quote site's bulk files), "7203_jp_d.csv" (its download),
// "7203_2024.csv" (a year of a Japanese site's files), "7203 (1).csv" (a browser's second copy):
// the four digits before the first ".", "_", "-", blank or "(", a "." followed by a market suffix
// in letters, when the name ends in ".csv" or ".txt" (any letter case). `code_text` receives the
// text before that separator for names that end so. 0 when the name is not a code's file or the
// code cannot be stored.
int CodeOfFileName(std::string_view file_name, std::string* code_text = nullptr);

// Text of a file in UTF-8: a byte-order mark dropped, CP932 decoded when the bytes are not UTF-8.
std::string TextAsUtf8(std::string_view bytes);
// True when `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// The key a column name is matched by: ASCII letters in lower case, blanks, "_" and "-" dropped.
std::string ColumnKey(std::string_view name);

// An item of a file quoted for a message through the one quoting of outside text (a long item shown
// as its start and its length); CP932 text is decoded.
std::string QuoteItem(std::string_view item);

}  // namespace korvane
