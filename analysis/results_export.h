#pragma once

#include <string>

#include "screening/result_table.h"

namespace korvane {

// A results file's rows for other programs, in UTF-8. The results file itself stays CP932.

// Comma-separated (or, with '\t', tab-separated) text: a header row of the 14 column titles, then
// one row per stock, lines ending in CR LF. Numbers as the results file writes them; a text is
// quoted when it holds the separator, a quote or a line break (quotes doubled). `bom` puts a UTF-8
// byte-order mark first, so that spreadsheet programs read the Japanese.
std::string ExportSeparated(const ResultsFileView& view, char separator, bool bom);

// One line of such a file: the cells joined by `separator`, quoted as above, ending in CR LF.
std::string SeparatedLine(const std::vector<std::string>& cells, char separator);

// A JSON array with one object per stock, keyed by the column titles: numbers as JSON numbers (the
// digits the results file writes), texts as strings.
std::string ExportJson(const ResultsFileView& view);

// One row of ExportJson: `{"Ｎｏ．": 1, "銘柄コード": 7203, "銘柄名": "トヨタ自動車", ...}`, the
// cells keyed by `titles`.
std::string ExportJsonObject(const std::vector<std::string>& titles,
                             const std::vector<std::string>& row);

}  // namespace korvane
