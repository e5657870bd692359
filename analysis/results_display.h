#pragma once

#include <string>
#include <string_view>

namespace korvane {

// The cells of a results file as a person reads them (the window's grid and the table of `show`),
// and what each column and symbol means. The results file, CSV and JSON keep the file's digits;
// only what is shown on a screen goes through here.

// What a column holds, which sets how it is shown.
enum class ResultsColumnKind {
  kWhole,       // running number, code, trading index: digits as written
  kText,        // name and the symbol columns
  kPrice,       // the close: at the decimals of the tick it trades on
  kDifference,  // the change from the bar before: one decimal
  kRatio,       // percent change, deviation, volume ratio, Tovin line: one decimal
  kVolume,      // shares: as written (whole, or tenths for a fractional volume)
};

// The kind of column `column` (0 to 13); kText outside.
ResultsColumnKind ResultsColumnKindOf(int column);

// The cell `cell` of column `column` as shown to a person, in UTF-8. A price shows no decimals when
// it is whole and one otherwise (the finest tick of the exchange is 0.1 yen); differences and
// ratios show exactly one decimal ("23.1", "54.0", "-0.5"), rounded from the cell's decimal text
// with halves away from zero, and "-0.0" shows as "0.0". "Infinity", "-Infinity" and "NaN" show as
// "∞", "-∞" and "－". Text columns, whole numbers, volumes and anything that is not a number cell
// show as written. Rounds the decimal text itself, so no binary noise comes back.
std::string DisplayCell(int column, std::string_view cell);

// `text` (a plain decimal number) rounded to `decimals` decimals, halves away from zero, written
// with exactly that many ("1.25", 1 -> "1.3"; "-0.04", 1 -> "0.0"; "7", 1 -> "7.0").
std::string RoundDecimalText(std::string_view text, int decimals);

// What column `column` (0 to 13) holds, in Japanese, for a header's tooltip; empty outside.
std::string_view ResultsColumnDescription(int column);

// What a symbol of the change column (△ ▼ ＝) or of the two average-direction columns (∨ ∧ ↑ ↓ ＝)
// says, in Japanese ("上向きに転じた"); empty for any other text. `column` chooses the column, so
// that ＝ reads "変わらず" for the change and "横ばい" for an average.
std::string_view ResultsSymbolMeaning(int column, std::string_view symbol);

// The legend of the symbol columns in one line, in Japanese:
// "前日比①: △ 上昇 ▼ 下落 ＝ 変わらず　５移平・２５移平: ∨ 上向きに転じた ...".
std::string ResultsSymbolLegend();

}  // namespace korvane
