#include "importer/stock_list.h"

#include <map>

#include "base/blank_text.h"
#include "base/csv_reader.h"
#include "base/message_text.h"
#include "data/universe_builder.h"
#include "importer/price_csv.h"

namespace korvane {
namespace {

// Universe choice of table index t, and the English column name of each table.
int ChoiceOfTable(int table) { return table + 1; }

constexpr const char* kTableWords[kImportTables] = {"tokyo",     "prime",  "standard", "osaka",
                                                    "growth",    "osaka2", "nagoya",   "otc",
                                                    "nikkei225", "jpx400", "margin",   "loan"};

constexpr int kTokyo = 0, kPrime = 1, kStandard = 2, kGrowth = 4;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The table index a column name names, or -1.
int TableOfColumn(const std::string& key) {
  for (int t = 0; t < kImportTables; ++t) {
    if (key == kTableWords[t] || key == ColumnKey(UniverseCaption(ChoiceOfTable(t))) ||
        key == ColumnKey(ImportTableFile(t))) {
      return t;
    }
  }
  return -1;
}

// 1 yes, 0 no, -1 not given, -2 neither.
int Flag(std::string_view text) {
  const std::string key = ColumnKey(text);
  if (key.empty()) return -1;
  for (const char* yes : {"1", "yes", "y", "true", "x", "○", "◯"}) {
    if (key == yes) return 1;
  }
  for (const char* no : {"0", "no", "n", "false", "×", ""}) {
    if (key == no) return 0;
  }
  if (text.find_first_not_of(" \t-") == std::string_view::npos) return 0;  // "-"
  return -2;
}

// The Tokyo section a segment text names: kPrime, kStandard, kGrowth or -1.
int SectionOf(std::string_view text) {
  const std::string lower = Lower(text);
  if (lower.find("prime") != std::string::npos || lower.find("プライム") != std::string::npos) {
    return kPrime;
  }
  if (lower.find("standard") != std::string::npos ||
      lower.find("スタンダード") != std::string::npos) {
    return kStandard;
  }
  if (lower.find("growth") != std::string::npos || lower.find("グロース") != std::string::npos) {
    return kGrowth;
  }
  return -1;
}

// A stock list the import cannot use.
Status ListError(const std::string& file, std::string message) {
  return Status::Error(StatusKind::kBadContent, std::move(message), file);
}

}  // namespace

const char* ImportTableFile(int table) {
  return table >= 0 && table < kImportTables ? UniverseTableName(ChoiceOfTable(table)) : "";
}

StatusOr<std::vector<ListedStock>> ReadStockList(
    std::string_view bytes, const std::string& file_name,
    const std::function<void(const std::string&)>& note) {
  const std::string text = TextAsUtf8(bytes);
  CsvReader reader(text);
  std::vector<std::string_view> items;
  const std::string quoted = QuotePath(file_name);
  if (!reader.NextRow(items)) {
    return ListError(file_name, quoted +
                                    ": the stock list is empty; its first line names the columns "
                                    "(Code, Name, Segment, ...)");
  }
  int code_column = -1, name_column = -1, segment_column = -1;
  std::array<int, kImportTables> table_columns;
  table_columns.fill(-1);
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string key = ColumnKey(items[i]);
    const int at = static_cast<int>(i);
    if ((key == "code" || key == "コード" || key == "銘柄コード") && code_column < 0) {
      code_column = at;
    } else if ((key == "name" || key == "銘柄名") && name_column < 0) {
      name_column = at;
    } else if ((key == "segment" || key == "market" || key == "市場・商品区分" ||
                key == "市場区分") &&
               segment_column < 0) {
      segment_column = at;
    } else if (const int t = TableOfColumn(key); t >= 0 && table_columns[t] < 0) {
      table_columns[t] = at;
    }
  }
  if (code_column < 0) {
    return ListError(file_name,
                     quoted + " line " + std::to_string(reader.row_line()) +
                         ": no Code column in the header; the first line names the columns "
                         "(Code, Name, Segment, ...)");
  }

  std::vector<ListedStock> stocks;
  std::map<int, int> lines;  // code -> line
  auto item = [&](int column) -> std::string_view {
    return column >= 0 && static_cast<size_t>(column) < items.size() ? items[column]
                                                                     : std::string_view();
  };
  while (reader.NextRow(items)) {
    const int line = reader.row_line();
    const std::string where = quoted + " line " + std::to_string(line);
    const std::string_view code_text = item(code_column);
    if (code_text.find_first_not_of(" \t") == std::string_view::npos) {
      bool blank = true;
      for (std::string_view t : items) blank = blank && t.find_first_not_of(" \t") == t.npos;
      if (blank) continue;
      return ListError(file_name, where + ": the code is empty");
    }
    ListedStock stock;
    stock.code = ParseImportCode(code_text);
    stock.line = line;
    if (stock.code == 0) {
      if (note) {
        note(where + ": code " + QuoteText(code_text) +
             " passed over: the files hold four-digit codes only");
      }
      continue;
    }
    if (auto [at, added] = lines.emplace(stock.code, line); !added) {
      return ListError(file_name, where + ": code " + std::to_string(stock.code) +
                                      " is listed a second time (first on line " +
                                      std::to_string(at->second) + ")");
    }
    stock.name = std::string(TrimBlanks(item(name_column)));
    const int section = SectionOf(item(segment_column));
    if (section >= 0) {
      stock.tables[kTokyo] = true;
      stock.tables[static_cast<size_t>(section)] = true;
    }
    for (int t = 0; t < kImportTables; ++t) {
      if (table_columns[t] < 0) continue;
      const std::string_view value = item(table_columns[t]);
      const int flag = Flag(value);
      if (flag == -2) {
        return ListError(
            file_name, where + ": " + QuoteText(value) + " in the column of " + ImportTableFile(t) +
                           " is neither yes (1, yes, true, x) nor no (0, no, false, -)");
      }
      if (flag >= 0) stock.tables[static_cast<size_t>(t)] = flag == 1;
    }
    stocks.push_back(std::move(stock));
  }
  return stocks;
}

}  // namespace korvane
