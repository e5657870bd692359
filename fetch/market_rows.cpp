#include "fetch/market_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "data/formats.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

// The first code of a stock; the codes below it name indices (1001 is the reference index).

constexpr char kTokyoTable[] = "T0Code.Tbl";
constexpr char kPrimeTable[] = "T1Code.Tbl";
constexpr char kStandardTable[] = "T2Code.Tbl";
constexpr char kGrowthTable[] = "T3Code.Tbl";
constexpr char kNikkei225Table[] = "225Code.Tbl";
constexpr char kJpx400Table[] = "300Code.Tbl";
constexpr char kMarginTable[] = "SHNCode.Tbl";
constexpr char kLoanTable[] = "KARAURI.Tbl";

// The market segment codes of the master.
constexpr char kPrimeMarket[] = "0111";
constexpr char kStandardMarket[] = "0112";
constexpr char kGrowthMarket[] = "0113";

// A market code as four digits ("111" sent as a number becomes "0111").
std::string MarketCode(const std::string& text) {
  if (text.empty() || text.size() >= 4 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return text;
  }
  return std::string(4 - text.size(), '0') + text;
}

// The section table of a master record, by Mkt, else by the name MktNm; nullptr for none.
const char* SectionTable(const ListedIssue& issue) {
  const std::string code = MarketCode(issue.market);
  if (code == kPrimeMarket) return kPrimeTable;
  if (code == kStandardMarket) return kStandardTable;
  if (code == kGrowthMarket) return kGrowthTable;
  if (!code.empty()) return nullptr;
  const std::string& name = issue.market_name;
  if (name.find("プライム") != std::string::npos) return kPrimeTable;
  if (name.find("スタンダード") != std::string::npos) return kStandardTable;
  if (name.find("グロース") != std::string::npos) return kGrowthTable;
  return nullptr;
}

}  // namespace

int ImportTableOfFile(const char* file) {
  for (int t = 0; t < kImportTables; ++t) {
    if (std::strcmp(ImportTableFile(t), file) == 0) return t;
  }
  return -1;
}

void AddDayOfBars(FetchedMarket& market, int day, const std::vector<DailyBarRecord>& records) {
  constexpr double kNull = std::numeric_limits<double>::quiet_NaN();
  auto value = [&](const auto& given) { return given ? static_cast<double>(*given) : kNull; };
  bool traded = false;
  for (const DailyBarRecord& record : records) {
    ++market.records;
    const int code = ParseImportCode(record.code);
    if (code == 0) {
      ++market.unstorable[record.code];
      continue;
    }
    if (code < kFirstStockCode) {
      ++market.below_first_stock;
      continue;
    }
    if (!record.open && !record.high && !record.low && !record.close) {
      ++market.without_trade;
      continue;
    }
    DailyRow row;
    row.yyyymmdd = Yyyymmdd(record.day);
    row.open = value(record.open);
    row.high = value(record.high);
    row.low = value(record.low);
    row.close = value(record.close);
    row.volume = record.volume ? *record.volume : 0.0;
    row.split = record.adjustment_factor == 1 ? 0 : record.adjustment_factor;
    market.by_code[static_cast<size_t>(code)].push_back(row);
    ++market.rows;
    traded = true;
    if (market.trading_days.empty() || market.trading_days.back() < record.day) {
      market.trading_days.push_back(record.day);
    }
  }
  if (!traded) market.days_without_prices.push_back(day);
}

std::vector<DailyRow> ReferenceRows(const std::vector<IndexBarRecord>& topix,
                                    const std::vector<int>& trading_days,
                                    std::vector<int>* missing) {
  std::map<int, const IndexBarRecord*> by_day;
  for (const IndexBarRecord& bar : topix) {
    if (bar.close) by_day.emplace(bar.day, &bar);
  }
  constexpr double kNull = std::numeric_limits<double>::quiet_NaN();
  auto value = [&](const auto& given) { return given ? static_cast<double>(*given) : kNull; };
  std::vector<DailyRow> rows;
  for (int day : trading_days) {
    auto it = by_day.find(day);
    if (it == by_day.end()) {
      if (missing) missing->push_back(day);
      continue;
    }
    const IndexBarRecord& bar = *it->second;
    rows.push_back(DailyRow{Yyyymmdd(day), value(bar.open), value(bar.high), value(bar.low),
                            value(bar.close), 0, 0});
  }
  return rows;
}

std::vector<int> DropDaysAfter(FetchedMarket& market, int last_day) {
  const int last = Yyyymmdd(last_day);
  for (auto& rows : market.by_code) {
    while (!rows.empty() && rows.back().yyyymmdd > last) {
      rows.pop_back();
      --market.rows;
    }
  }
  const auto first_dropped =
      std::upper_bound(market.trading_days.begin(), market.trading_days.end(), last_day);
  std::vector<int> dropped(first_dropped, market.trading_days.end());
  market.trading_days.erase(first_dropped, market.trading_days.end());
  return dropped;
}

std::vector<CodeDailyRows> TakeCodeRows(FetchedMarket& market) {
  std::vector<CodeDailyRows> codes;
  for (size_t code = 0; code < market.by_code.size(); ++code) {
    if (market.by_code[code].empty()) continue;
    codes.push_back(CodeDailyRows{static_cast<int>(code), std::move(market.by_code[code])});
    market.by_code[code] = {};
  }
  return codes;
}

std::vector<ListedStock> StockListOfMaster(const std::vector<ListedIssue>& master,
                                           const std::vector<ListedStock>* index_lists,
                                           StockListReport* report) {
  StockListReport local;
  StockListReport& r = report ? *report : local;
  r = StockListReport();
  const int tokyo = ImportTableOfFile(kTokyoTable);
  const int nikkei = ImportTableOfFile(kNikkei225Table);
  const int jpx = ImportTableOfFile(kJpx400Table);
  std::map<int, ListedStock> stocks;
  for (const ListedIssue& issue : master) {
    const int code = ParseImportCode(issue.code);
    if (code == 0) {
      ++r.unstorable;
      continue;
    }
    if (stocks.count(code)) continue;  // "7203" after "72030": the first record holds
    ListedStock stock;
    stock.code = code;
    stock.name = issue.name;
    if (const char* section = SectionTable(issue)) {
      stock.tables[static_cast<size_t>(tokyo)] = true;
      stock.tables[static_cast<size_t>(ImportTableOfFile(section))] = true;
    }
    if (!issue.margin.empty()) r.margin = true;
    if (issue.margin == "1")
      stock.tables[static_cast<size_t>(ImportTableOfFile(kMarginTable))] = true;
    if (issue.margin == "2")
      stock.tables[static_cast<size_t>(ImportTableOfFile(kLoanTable))] = true;
    stocks.emplace(code, std::move(stock));
  }
  if (index_lists) {
    r.index_lists = true;
    for (const ListedStock& listed : *index_lists) {
      const bool in225 = listed.tables[static_cast<size_t>(nikkei)];
      const bool in400 = listed.tables[static_cast<size_t>(jpx)];
      if (!in225 && !in400) continue;
      auto [it, added] = stocks.try_emplace(listed.code);
      if (added) it->second.code = listed.code;
      it->second.tables[static_cast<size_t>(nikkei)] = in225;
      it->second.tables[static_cast<size_t>(jpx)] = in400;
      r.nikkei225 += in225 ? 1 : 0;
      r.jpx400 += in400 ? 1 : 0;
    }
  }
  std::vector<ListedStock> list;
  for (auto& [code, stock] : stocks) list.push_back(std::move(stock));
  r.listed = static_cast<int>(list.size());
  return list;
}

}  // namespace korvane
