#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace korvane {

// The code tables an import writes: universe choices 1 to 12 (data/universe_builder.h), each
// reading one table. Index 0 of a membership array is choice 1 ("T0Code.Tbl", Tokyo, all
// sections), index 11 choice 12 ("KARAURI.Tbl").
inline constexpr int kImportTables = 12;
// The file of table index t.
const char* ImportTableFile(int table);

// One stock of a stock list.
struct ListedStock {
  int code = 0;
  std::string name;  // UTF-8; empty when the list gives none
  std::array<bool, kImportTables> tables{};
  int line = 0;
};

// Reads a stock list: comma-separated text (UTF-8 with or without a byte-order mark, or CP932)
// whose first line names the columns, matched without regard to letter case, blanks, "_" or "-":
//   Code     (needed; also コード, 銘柄コード) four digits, or five ending in 0;
//   Name     (also 銘柄名) the name, cut to 16 bytes of Shift-JIS when written;
//   Segment  (also Market, 市場・商品区分, 市場区分) a text holding Prime, Standard or Growth
//            (or プライム, スタンダード, グロース): the Tokyo section, which puts the stock in
//            T0Code.Tbl and the section's table; any other text puts it in neither;
//   one column per table, named in English, by the window's caption or by the table's file:
//            Tokyo (東証, T0Code.Tbl), Prime (東証プライム, T1Code.Tbl), Standard
//            (東証スタンダード, T2Code.Tbl), Growth (東証グロース, T3Code.Tbl), Osaka (大証,
//            O0Code.Tbl), Osaka2 (大証２部, O2Code.Tbl), Nagoya (名証, M0Code.Tbl), OTC
//            (店頭銘柄, TENCode.Tbl), Nikkei225 (日経平均採用銘柄, 225Code.Tbl), JPX400
//            (JPX400採用銘柄, 300Code.Tbl), Margin (信用銘柄, SHNCode.Tbl), Loan (貸借銘柄,
//            KARAURI.Tbl), each 1, yes, y, true, x or ○ for a member and 0, no, n, false, - or ×
//            for none; an empty item leaves what the segment says.
// Other columns are passed over. Fails, naming the file and line, when the Code column is
// missing, a code is given twice or a table item is neither yes nor no. A code that the files
// cannot hold (not four digits) is passed over and reported through `note`.
StatusOr<std::vector<ListedStock>> ReadStockList(
    std::string_view bytes, const std::string& file_name,
    const std::function<void(const std::string&)>& note);

}  // namespace korvane
