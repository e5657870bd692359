#include "fetch/market_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "base/message_text.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

// The first code of a stock; the codes below it name indices (1001 is the reference index).
constexpr int kFirstStockCode = 1301;
// Bad records described one by one before the rest are only counted.
constexpr size_t kShownProblems = 5;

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

std::string DateText(int day) { return ApiDateText(day); }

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
  int traded = 0;
  auto problem = [&](const DailyBarRecord& record, const std::string& what) {
    ++market.bad;
    if (market.problems.size() < kShownProblems) {
      market.problems.push_back("the bar of " + QuoteText(record.code) + " on " +
                                DateText(record.day) + " " + what + "; passed over");
    }
  };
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
    const std::optional<float> prices[] = {record.open, record.high, record.low, record.close};
    const int given = static_cast<int>(std::count_if(std::begin(prices), std::end(prices),
                                                     [](const auto& p) { return p.has_value(); }));
    if (given == 0) {
      ++market.without_trade;
      continue;
    }
    if (given < 4) {
      problem(record, "has some of its four prices null");
      continue;
    }
    if (std::any_of(std::begin(prices), std::end(prices), [](const auto& p) { return *p <= 0; })) {
      problem(record, "has a price not above 0");
      continue;
    }
    if (*record.high < *record.low) {
      problem(record, "has its high below its low");
      continue;
    }
    if (record.volume && *record.volume < 0) {
      problem(record, "has a volume below 0");
      continue;
    }
    std::vector<FetchedBar>& rows = market.by_code[static_cast<size_t>(code)];
    if (!rows.empty() && rows.back().day >= record.day) {
      ++market.duplicates;
      continue;
    }
    FetchedBar bar;
    bar.day = record.day;
    bar.open = *record.open;
    bar.high = *record.high;
    bar.low = *record.low;
    bar.close = *record.close;
    bar.volume = record.volume && *record.volume != 0 ? *record.volume : 0.0;
    bar.adjustment_factor = record.adjustment_factor;
    if (!(bar.adjustment_factor > 0) || !std::isfinite(bar.adjustment_factor)) {
      ++market.bad_factors;
      bar.adjustment_factor = 1;
    }
    rows.push_back(bar);
    ++market.rows;
    ++traded;
    if (market.trading_days.empty() || market.trading_days.back() < record.day) {
      market.trading_days.push_back(record.day);
    }
  }
  if (traded == 0) market.days_without_prices.push_back(day);
}

std::vector<FetchedBar> ReferenceRows(const std::vector<IndexBarRecord>& topix,
                                      const std::vector<int>& trading_days,
                                      std::vector<int>* missing) {
  std::map<int, const IndexBarRecord*> by_day;
  for (const IndexBarRecord& bar : topix) {
    if (bar.open && bar.high && bar.low && bar.close && *bar.open > 0 && *bar.high > 0 &&
        *bar.low > 0 && *bar.close > 0 && *bar.high >= *bar.low) {
      by_day.emplace(bar.day, &bar);
    }
  }
  std::vector<FetchedBar> rows;
  for (int day : trading_days) {
    auto it = by_day.find(day);
    if (it == by_day.end()) {
      if (missing) missing->push_back(day);
      continue;
    }
    const IndexBarRecord& bar = *it->second;
    rows.push_back(FetchedBar{day, *bar.open, *bar.high, *bar.low, *bar.close, 0, 1});
  }
  return rows;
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
