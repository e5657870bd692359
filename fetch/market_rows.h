#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fetch/jquants_api.h"
#include "importer/price_csv.h"
#include "importer/stock_list.h"

namespace korvane {

// One trading day of one code as the API gave it, checked: raw prices above 0 with the high not
// below the low, the volume (0 when the API gave none), and the adjustment factor of the day (1
// on a day without a split; the importer turns it into the split of the series files).
struct FetchedBar {
  int day = 0;
  float open = 0, high = 0, low = 0, close = 0;
  double volume = 0;
  double adjustment_factor = 1;
};

// The daily rows of a fetch, what was passed over and why.
struct FetchedMarket {
  // Rows per code (index: the four-digit code), ascending by day.
  std::vector<std::vector<FetchedBar>> by_code =
      std::vector<std::vector<FetchedBar>>(kLastImportCode + 1);
  std::vector<int> trading_days;              // days with at least one traded bar, ascending
  std::vector<int> days_without_prices;       // days asked whose bars hold no prices (yet)
  int64_t records = 0;                        // bar records read
  int64_t rows = 0;                           // rows kept
  int64_t without_trade = 0;                  // records with null prices: days without trading
  int64_t below_first_stock = 0;              // codes below 1301, which the files keep for indices
  int64_t duplicates = 0;                     // a second record of a code and day
  int64_t bad = 0;                            // records with prices that cannot be a bar
  int64_t bad_factors = 0;                    // adjustment factors that are not above 0: taken as 1
  std::map<std::string, int64_t> unstorable;  // codes the files cannot hold ("130A0"): records
  std::vector<std::string> problems;          // the first few bad records, for a person
};

// Adds the bar records of one trading day (as asked by date) to the market. A record whose four
// prices are null is a day without trading of its code and is left out; a day none of whose
// records has prices is no trading day (the API announces days before their prices come) and is
// listed in days_without_prices. Days are added oldest first.
void AddDayOfBars(FetchedMarket& market, int day, const std::vector<DailyBarRecord>& records);

// The reference index 1001 from the TOPIX records: the days of `trading_days` on which TOPIX has
// four prices (volume 0). `missing` receives the trading days without a TOPIX bar.
std::vector<FetchedBar> ReferenceRows(const std::vector<IndexBarRecord>& topix,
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

// The table index (0 to 11) of a code table file ("T1Code.Tbl"), as ImportTableFile names them.
int ImportTableOfFile(const char* file);

}  // namespace korvane
