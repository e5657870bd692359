#pragma once

// A small market as the data API serves it, for the fetch tests: the calendar, the daily bars, the
// master and TOPIX, with the values as decimal texts. The same market can be served by the API
// stand-in (in the varied forms real answers take) and written as the CSV files `import` reads, so
// that a fetch can be held to an import of the same rows.

#include <string>
#include <vector>

#include "tests/support/api_stand_in.h"

namespace korvane::testing {

struct ApiBar {
  std::string date, code;  // "2024-01-04", "13010"
  // Decimal texts; all four prices empty for a day without trading (null in the answer).
  std::string open, high, low, close, volume;
  std::string factor = "1";  // AdjFactor
};

struct ApiIssue {
  std::string code, name, market, margin;  // Code, CoName, Mkt, Mrgn ("" leaves Mrgn out)
};

struct ApiCalendarDay {
  std::string date, holiday_division;
};

struct ApiMarket {
  std::vector<ApiCalendarDay> calendar;
  std::vector<ApiBar> bars;
  std::vector<ApiIssue> master;
  std::vector<ApiBar> topix;  // code and volume unused
};

// The hand-made market of January 2024:
//   calendar  01-01..01-03, 06, 07, 08, 13, 14 not business days ("0"); 01-04 a half day ("2");
//             01-11 holiday trading ("3"); 01-05, 09, 10, 12, 15, 16 business days ("1");
//   13010     東証プライム, 貸借; trades every day; splits one into two on 01-10 (AdjFactor 0.5)
//   72030     東証スタンダード, 信用; no trading on 01-09 (null prices)
//   6758      four-digit code, 東証プライム
//   99840     trades 01-04 and 01-05, then delists: no more bars, not in the master
//   130A0     東証グロース: a code the files cannot hold
//   25935     a preferred share (five digits not ending in 0): cannot be held either
// The bars run to 01-12; 01-15 and 01-16 are announced without bars (AddLaterDays adds them).
ApiMarket JanuaryMarket();
// Adds bars and TOPIX for 01-15 and 01-16 (a second fetch's new days).
void AddLaterDays(ApiMarket& market);

// The market as the stand-in serves it: numbers sometimes as JSON numbers, sometimes as texts,
// nulls for missing prices, AdjFactor sometimes left out when it is 1, an unknown field beside.
StandInMarket StandInOf(const ApiMarket& market);

// The same rows as the files `import` reads: the long price file (Date, Code, Open, High, Low,
// Close, Volume, AdjustmentFactor; the bars of trading days up to `last_date`), the stock list
// (Code, Name and a column per code table, as the master's markets and margin classes say) and
// TOPIX in the per-code layout.
std::string PricesCsvOf(const ApiMarket& market, const std::string& last_date);
std::string StockListCsvOf(const ApiMarket& market);
std::string TopixCsvOf(const ApiMarket& market, const std::string& last_date);

}  // namespace korvane::testing
