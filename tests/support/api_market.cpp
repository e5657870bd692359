#include "tests/support/api_market.h"

#include <nlohmann/json.hpp>
#include <set>

namespace korvane::testing {
namespace {

// A number as the answer writes it: most as JSON numbers, every third as a text, empty as null.
std::string Value(const std::string& text, size_t variant) {
  if (text.empty()) return "null";
  if (variant % 3 == 2) return "\"" + text + "\"";
  return text;
}

std::string Quoted(const std::string& text) { return nlohmann::json(text).dump(); }

bool Storable(const std::string& code) {
  if (code.size() == 4) return code.find_first_not_of("0123456789") == std::string::npos;
  return code.size() == 5 && code.back() == '0' &&
         code.find_first_not_of("0123456789") == std::string::npos;
}

std::string FourDigits(const std::string& code) { return code.substr(0, 4); }

}  // namespace

ApiMarket JanuaryMarket() {
  ApiMarket m;
  m.calendar = {{"2024-01-01", "0"}, {"2024-01-02", "0"}, {"2024-01-03", "0"}, {"2024-01-04", "2"},
                {"2024-01-05", "1"}, {"2024-01-06", "0"}, {"2024-01-07", "0"}, {"2024-01-08", "0"},
                {"2024-01-09", "1"}, {"2024-01-10", "1"}, {"2024-01-11", "3"}, {"2024-01-12", "1"},
                {"2024-01-13", "0"}, {"2024-01-14", "0"}, {"2024-01-15", "1"}, {"2024-01-16", "1"}};
  m.bars = {
      {"2024-01-04", "13010", "3630", "3700", "3600", "3685", "8100"},
      {"2024-01-04", "72030", "2580.5", "2616", "2575", "2610.5", "18373600"},
      {"2024-01-04", "6758", "12530", "12700", "12505", "12670", "4102300"},
      {"2024-01-04", "99840", "900", "912", "880", "901", "250000"},
      {"2024-01-04", "130A0", "1500", "1520", "1490", "1510", "3000"},
      {"2024-01-04", "25935", "1800", "1810", "1795", "1800", "1200"},
      {"2024-01-05", "13010", "3690", "3720", "3680", "3700", "9000"},
      {"2024-01-05", "72030", "2612", "2640", "2598", "2602", "15488900"},
      {"2024-01-05", "6758", "12700", "12745", "12540", "12600", "3950800"},
      {"2024-01-05", "99840", "899", "899", "860", "871", "310000"},
      {"2024-01-05", "130A0", "1512", "1530", "1500", "1525", "2800"},
      {"2024-01-09", "13010", "3710", "3740", "3690", "3735", "7700"},
      {"2024-01-09", "72030", "", "", "", "", ""},
      {"2024-01-09", "6758", "12640", "12800", "12420", "12455", "5021400"},
      {"2024-01-10", "13010", "1870", "1890", "1860", "1882.5", "16400", "0.5"},
      {"2024-01-10", "72030", "2620", "2668", "2611", "2660", "20117100"},
      {"2024-01-10", "6758", "12470", "12640", "12400", "12610", "4488200"},
      {"2024-01-12", "13010", "1880", "1905", "1875", "1901", "15000"},
      {"2024-01-12", "72030", "2655", "2701", "2650", "2698", "19988000"},
      {"2024-01-12", "6758", "12600", "12655.5", "12580", "12650", "3012000"},
  };
  m.master = {
      {"13010", "極洋", "0111", "2"},
      {"72030", "トヨタ自動車", "0112", "1"},
      {"67580", "ソニーグループ", "0111", ""},
      {"130A0", "ヴェルト", "0113", "1"},
      {"25935", "伊藤園第１種優先株式", "0111", ""},
  };
  m.topix = {
      {"2024-01-04", "", "2450.12", "2470.5", "2440.01", "2465.25", "0"},
      {"2024-01-05", "", "2466.1", "2480", "2455.75", "2470.42", "0"},
      {"2024-01-09", "", "2471", "2490.88", "2468.3", "2488.19", "0"},
      {"2024-01-10", "", "2487.5", "2500.05", "2480.33", "2495.9", "0"},
      {"2024-01-12", "", "2499.99", "2525.6", "2495.12", "2520.47", "0"},
  };
  return m;
}

void AddLaterDays(ApiMarket& m) {
  const std::vector<ApiBar> later = {
      {"2024-01-15", "13010", "1902", "1950", "1900", "1948", "21000"},
      {"2024-01-15", "72030", "2700", "2710", "2680", "2690", "17000000"},
      {"2024-01-15", "6758", "12650", "12700", "12600", "12610", "2900000"},
      {"2024-01-16", "13010", "1950", "1960", "1930", "1933.5", "18000"},
      {"2024-01-16", "72030", "2690", "2695", "2640", "2650", "16100000"},
      {"2024-01-16", "6758", "12600", "12620", "12300", "12350", "4100000", "1"},
  };
  m.bars.insert(m.bars.end(), later.begin(), later.end());
  m.topix.push_back({"2024-01-15", "", "2521", "2540.5", "2515", "2533.3", "0"});
  m.topix.push_back({"2024-01-16", "", "2533", "2534.8", "2500.2", "2508.76", "0"});
}

StandInMarket StandInOf(const ApiMarket& m) {
  StandInMarket served;
  for (const ApiCalendarDay& day : m.calendar) {
    served.calendar.push_back("{\"Date\":" + Quoted(day.date) +
                              ",\"HolDiv\":" + Quoted(day.holiday_division) + "}");
  }
  for (size_t i = 0; i < m.bars.size(); ++i) {
    const ApiBar& b = m.bars[i];
    std::string record = "{\"Date\":" + Quoted(b.date) + ",\"Code\":" + Quoted(b.code) +
                         ",\"O\":" + Value(b.open, i) + ",\"H\":" + Value(b.high, i + 1) +
                         ",\"L\":" + Value(b.low, i + 2) + ",\"C\":" + Value(b.close, i) +
                         ",\"UL\":\"0\",\"LL\":\"0\",\"Vo\":" + Value(b.volume, i + 1) +
                         ",\"Va\":" + (b.volume.empty() ? "null" : "123456789.0");
    // AdjFactor 1 is sometimes left out; a split's factor always comes.
    if (b.factor != "1" || i % 4 != 3) record += ",\"AdjFactor\":" + Value(b.factor, i);
    record += ",\"AdjC\":" + Value(b.close, i) + "}";
    served.bars[b.date].push_back(record);
  }
  for (const ApiIssue& issue : m.master) {
    std::string record = "{\"Date\":\"2024-01-12\",\"Code\":" + Quoted(issue.code) +
                         ",\"CoName\":" + Quoted(issue.name) +
                         ",\"CoNameEn\":\"X\",\"S17\":\"1\",\"S33\":\"0050\",\"ScaleCat\":\"-\","
                         "\"Mkt\":" +
                         Quoted(issue.market) + ",\"MktNm\":\"\"";
    if (!issue.margin.empty()) record += ",\"Mrgn\":" + Quoted(issue.margin);
    served.master.push_back(record + "}");
  }
  for (size_t i = 0; i < m.topix.size(); ++i) {
    const ApiBar& b = m.topix[i];
    served.topix.push_back("{\"Date\":" + Quoted(b.date) + ",\"O\":" + Value(b.open, i) +
                           ",\"H\":" + Value(b.high, i) + ",\"L\":" + Value(b.low, i + 1) +
                           ",\"C\":" + Value(b.close, i + 2) + "}");
  }
  return served;
}

std::string PricesCsvOf(const ApiMarket& m, const std::string& last_date) {
  std::string csv = "Date,Code,Open,High,Low,Close,Volume,AdjustmentFactor\n";
  for (const ApiBar& b : m.bars) {
    if (b.date > last_date || !Storable(b.code) || b.open.empty()) continue;
    csv += b.date + "," + FourDigits(b.code) + "," + b.open + "," + b.high + "," + b.low + "," +
           b.close + "," + b.volume + "," + b.factor + "\n";
  }
  return csv;
}

std::string StockListCsvOf(const ApiMarket& m) {
  std::string csv = "Code,Name,Segment,Margin,Loan\n";
  for (const ApiIssue& issue : m.master) {
    if (!Storable(issue.code)) continue;
    const std::string segment = issue.market == "0111"   ? "Prime"
                                : issue.market == "0112" ? "Standard"
                                : issue.market == "0113" ? "Growth"
                                                         : "";
    csv += FourDigits(issue.code) + ",\"" + issue.name + "\"," + segment + "," +
           (issue.margin == "1" ? "1" : "0") + "," + (issue.margin == "2" ? "1" : "0") + "\n";
  }
  return csv;
}

std::string TopixCsvOf(const ApiMarket& m, const std::string& last_date) {
  std::set<std::string> trading;
  for (const ApiBar& b : m.bars) {
    if (Storable(b.code) && !b.open.empty()) trading.insert(b.date);
  }
  std::string csv = "Date,Open,High,Low,Close,Volume\n";
  for (const ApiBar& b : m.topix) {
    if (b.date > last_date || !trading.count(b.date)) continue;
    csv += b.date + "," + b.open + "," + b.high + "," + b.low + "," + b.close + ",0\n";
  }
  return csv;
}

}  // namespace korvane::testing
