#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fetch/jquants_api.h"
#include "importer/import_prices.h"
#include "importer/price_csv.h"
#include "importer/stock_list.h"

namespace korvane {

// The daily rows of a fetch as the importer takes them, and what was passed over before it.
struct FetchedMarket {
  // Rows per code (index: the four-digit code), ascending by day: the prices and volume as the
  // API gave them (NaN where it gave null) and AdjFactor as the split (SplitForm::kFactor).
  std::vector<std::vector<DailyRow>> by_code =
      std::vector<std::vector<DailyRow>>(kLastImportCode + 1);
  std::vector<int> trading_days;              // days with at least one traded bar (day numbers)
  std::vector<int> days_without_prices;       // days asked whose bars hold no prices (yet)
  int64_t records = 0;                        // bar records read
  int64_t rows = 0;                           // rows handed on
  int64_t without_trade = 0;                  // records with null prices: days without trading
  int64_t below_first_stock = 0;              // codes below 1301, which the files keep for indices
  std::map<std::string, int64_t> unstorable;  // codes the files cannot hold ("130A0"): records
};

// Adds the bar records of one trading day (as asked by date) to the market. A record whose four
// prices are null is a day without trading of its code and is left out; a day none of whose
// records has prices is no trading day (the API announces days before their prices come) and is
// listed in days_without_prices. Days are added oldest first. The rows are not checked here: the
// importer checks them as it checks the rows of a file.
void AddDayOfBars(FetchedMarket& market, int day, const std::vector<DailyBarRecord>& records);

// The reference index 1001 from the TOPIX records: the days of `trading_days` on which TOPIX has
// a close (volume 0). `missing` receives the trading days without a TOPIX bar.
std::vector<DailyRow> ReferenceRows(const std::vector<IndexBarRecord>& topix,
                                    const std::vector<int>& trading_days,
                                    std::vector<int>* missing);

// What the stock list of a fetch holds and lacks.
struct StockListReport {
  int listed = 0;
  int unstorable = 0;        // codes of the master the files cannot hold
  bool margin = false;       // the master gave Mrgn: 信用 and 貸借 tables written
  bool index_lists = false;  // 日経平均 and JPX400 came from a list
  int nikkei225 = 0, jpx400 = 0;
};

// The master as the import's stock list: the name (CoName) and the tables of the universe choices:
// 東証 for Mkt 0111, 0112 and 0113 and the section's own table (0111 東証プライム, 0112
// 東証スタンダード, 0113 東証グロース); 信用銘柄 for Mrgn "1" and 貸借銘柄 for Mrgn "2" where the
// plan gives Mrgn; 日経平均採用銘柄 and JPX400採用銘柄 from `index_lists` (a stock list read from a
// file) when given, else none. A code of `index_lists` that the master lacks is listed with those
// tables only.
std::vector<ListedStock> StockListOfMaster(const std::vector<ListedIssue>& master,
                                           const std::vector<ListedStock>* index_lists,
                                           StockListReport* report);

// Drops the rows and trading days after `last_day` (a day number); returns the trading days
// dropped.
std::vector<int> DropDaysAfter(FetchedMarket& market, int last_day);

// The rows as the importer's input (the market's rows are moved out).
std::vector<CodeDailyRows> TakeCodeRows(FetchedMarket& market);

// The table index (0 to 11) of a code table file ("T1Code.Tbl"), as ImportTableFile names them.
int ImportTableOfFile(const char* file);

}  // namespace korvane
