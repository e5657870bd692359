#include "fetch/market_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

int Day(int yyyymmdd) { return DaysFromYyyymmdd(yyyymmdd); }

DailyBarRecord Bar(int date, std::string code, std::optional<float> open, std::optional<float> high,
                   std::optional<float> low, std::optional<float> close,
                   std::optional<double> volume = 100, double factor = 1) {
  DailyBarRecord bar;
  bar.day = Day(date);
  bar.code = std::move(code);
  bar.open = open;
  bar.high = high;
  bar.low = low;
  bar.close = close;
  bar.volume = volume;
  bar.adjustment_factor = factor;
  return bar;
}

// Which records become rows and how; the rows' values are checked by the importer, as the rows
// of a file are.
TEST(MarketRowsTest, PassesOnTheBarsOfCodesTheFilesCanHold) {
  FetchedMarket market;
  AddDayOfBars(market, Day(20240104),
               {
                   Bar(20240104, "13010", 100, 110, 95, 105, 1000, 0.5),  // five digits
                   Bar(20240104, "7203", 50, 51, 49, 50, std::nullopt),   // four; no volume
                   Bar(20240104, "130A0", 1, 1, 1, 1),                    // letters
                   Bar(20240104, "25935", 1, 1, 1, 1),                    // preferred share
                   Bar(20240104, "10010", 1, 1, 1, 1),                    // below 1301
                   Bar(20240104, "99840", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                       std::nullopt),                             // no trading
                   Bar(20240104, "6758", 1, std::nullopt, 1, 1),  // half the prices
               });
  EXPECT_EQ(market.records, 7);
  EXPECT_EQ(market.rows, 3);
  ASSERT_EQ(market.by_code[1301].size(), 1u);
  const DailyRow& split = market.by_code[1301][0];
  EXPECT_EQ(split.yyyymmdd, 20240104);
  EXPECT_EQ(split.close, 105.0);
  EXPECT_EQ(split.volume, 1000.0);
  EXPECT_EQ(split.split, 0.5);  // the factor, as SplitForm::kFactor reads it
  EXPECT_EQ(market.by_code[7203][0].volume, 0.0);
  EXPECT_EQ(market.by_code[7203][0].split, 0.0);  // a factor of 1 is no split
  EXPECT_TRUE(std::isnan(market.by_code[6758][0].high));
  EXPECT_EQ(market.unstorable, (std::map<std::string, int64_t>{{"130A0", 1}, {"25935", 1}}));
  EXPECT_EQ(market.below_first_stock, 1);
  EXPECT_EQ(market.without_trade, 1);
  EXPECT_EQ(market.trading_days, std::vector<int>{Day(20240104)});
  EXPECT_TRUE(market.days_without_prices.empty());

  const auto codes = TakeCodeRows(market);
  ASSERT_EQ(codes.size(), 3u);
  EXPECT_EQ(codes[0].code, 1301);
  EXPECT_EQ(codes[2].code, 7203);
  EXPECT_TRUE(market.by_code[1301].empty());
}

TEST(MarketRowsTest, DropsTheDaysAfterADay) {
  FetchedMarket market;
  for (int date : {20240104, 20240105, 20240109}) {
    AddDayOfBars(market, Day(date), {Bar(date, "1301", 1, 1, 1, 1), Bar(date, "7203", 1, 1, 1, 1)});
  }
  EXPECT_EQ(DropDaysAfter(market, Day(20240105)), std::vector<int>{Day(20240109)});
  EXPECT_EQ(market.trading_days, (std::vector<int>{Day(20240104), Day(20240105)}));
  EXPECT_EQ(market.by_code[7203].back().yyyymmdd, 20240105);
  EXPECT_EQ(market.rows, 4);
}

TEST(MarketRowsTest, ADayWithoutPricesIsNoTradingDay) {
  FetchedMarket market;
  AddDayOfBars(market, Day(20240104), {Bar(20240104, "1301", 1, 1, 1, 1)});
  AddDayOfBars(market, Day(20240105), {});
  AddDayOfBars(market, Day(20240109),
               {Bar(20240109, "1301", std::nullopt, std::nullopt, std::nullopt, std::nullopt)});
  EXPECT_EQ(market.trading_days, std::vector<int>{Day(20240104)});
  EXPECT_EQ(market.days_without_prices, (std::vector<int>{Day(20240105), Day(20240109)}));
}

TEST(MarketRowsTest, ReferenceRowsFollowTheTradingDays) {
  std::vector<IndexBarRecord> topix = {
      {Day(20240104), 10, 12, 9, 11},
      {Day(20240105), 11, 13, 10, 12},
      {Day(20240106), 1, 1, 1, 1},  // not a trading day of the stocks
      {Day(20240109), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  std::vector<int> missing;
  const auto rows =
      ReferenceRows(topix, {Day(20240104), Day(20240105), Day(20240109), Day(20240110)}, &missing);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].yyyymmdd, 20240105);
  EXPECT_EQ(rows[1].close, 12.0);
  EXPECT_EQ(rows[1].volume, 0.0);
  EXPECT_EQ(missing, (std::vector<int>{Day(20240109), Day(20240110)}));
}

TEST(MarketRowsTest, TheMasterGivesNamesAndTables) {
  const std::vector<ListedIssue> master = {
      {"13010", "極洋", "0111", "", "2"},     {"72030", "トヨタ", "0112", "", "1"},
      {"3350", "グロース", "113", "", ""},    {"9999", "名前で", "", "プライム", ""},
      {"1305", "ETF", "0109", "その他", "3"}, {"130A0", "x", "0113", "", ""},
      {"7203", "second", "0111", "", ""},
  };
  ListedStock index_list;
  index_list.code = 7203;
  index_list.tables[static_cast<size_t>(ImportTableOfFile("225Code.Tbl"))] = true;
  ListedStock only_listed;
  only_listed.code = 8306;
  only_listed.tables[static_cast<size_t>(ImportTableOfFile("300Code.Tbl"))] = true;
  const std::vector<ListedStock> lists = {index_list, only_listed};
  StockListReport report;
  const auto stocks = StockListOfMaster(master, &lists, &report);

  auto tables = [&](int code) {
    std::string names;
    for (const ListedStock& stock : stocks) {
      if (stock.code != code) continue;
      for (int t = 0; t < kImportTables; ++t) {
        if (stock.tables[static_cast<size_t>(t)]) names += std::string(ImportTableFile(t)) + " ";
      }
      return names;
    }
    return std::string("absent");
  };
  EXPECT_EQ(tables(1301), "T0Code.Tbl T1Code.Tbl KARAURI.Tbl ");
  EXPECT_EQ(tables(7203), "T0Code.Tbl T2Code.Tbl 225Code.Tbl SHNCode.Tbl ");
  EXPECT_EQ(tables(3350), "T0Code.Tbl T3Code.Tbl ");
  EXPECT_EQ(tables(9999), "T0Code.Tbl T1Code.Tbl ");
  EXPECT_EQ(tables(1305), "");
  EXPECT_EQ(tables(8306), "300Code.Tbl ");
  EXPECT_EQ(stocks[0].name, "極洋");
  EXPECT_EQ(report.listed, 6);
  EXPECT_EQ(report.unstorable, 1);
  EXPECT_TRUE(report.margin);
  EXPECT_EQ(report.nikkei225, 1);
  EXPECT_EQ(report.jpx400, 1);

  StockListOfMaster({{"13010", "極洋", "0111", "", ""}}, nullptr, &report);
  EXPECT_FALSE(report.margin);
  EXPECT_FALSE(report.index_lists);
}

}  // namespace
}  // namespace korvane
