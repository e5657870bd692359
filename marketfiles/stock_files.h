#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "data/stock_entry.h"

namespace korvane {

// The 16 name bytes of a stock entry from UTF-8 text: encoded in CP932, a character that CP932
// cannot hold (or a byte that is not UTF-8) written as "?", shortened by whole characters to 16
// bytes and filled up with blanks. `replaced`, when given, is set when a character was replaced.
std::array<char, formats::kStockNameSize> StockNameBytes(std::string_view utf8,
                                                         bool* replaced = nullptr);

// The INDEX files of `entries`: element d (1 to 9) is the bytes of "INDEX" + d, 1000 records
// with every entry in the slot of its code (SlotOfCode) and empty slots as code 0 and 16 blanks.
// Element 0 stays empty; an entry whose code has no slot in INDEX1 to INDEX9 is left out.
std::array<std::string, 10> EncodeIndexFiles(const std::vector<StockEntry>& entries);

// A code table's text: the codes in the order given, ten a line separated by commas, every line
// ending in CR LF; empty for no codes.
std::string CodeTableText(const std::vector<int>& codes);

}  // namespace korvane
