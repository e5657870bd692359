#include "importer/import_prices.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/cp932.h"
#include "data/formats.h"
#include "data/market.h"
#include "data/price_series.h"
#include "data/stock_entry.h"
#include "importer/import_lock.h"
#include "marketfiles/series_bars.h"
#include "tests/support/run_cli.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::ListFiles;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A hand-worked market of three weeks in January and February 2024 (dates below as YYYYMMDD):
//   1301 trades every day but Thursday 20240111 (suspended); on 20240110 it splits one share into
//        two (adjustment factor 0.5), on 20240116 1.1 : 1 (factor 1 / 1.1 = 0.9090909...).
//   1302 trades every day: it makes 20240111 a trading day.
//   1303 lists on 20240116 (a late listing); 1304 trades its last day on 20240110 (delisted).
constexpr char kLongCsv[] =
    "Date,Code,Open,High,Low,Close,Volume,AdjustmentFactor\n"
    "2024-01-08,1301,100,110,95,105,1000,1\n"
    "2024-01-08,1302,50,51,49,50,10,1\n"
    "2024-01-08,1304,20,21,19,20,5,1\n"
    "2024-01-09,1301,106,120,104,118,2000,1\n"
    "2024-01-09,1302,50,52,50,51,10,\n"
    "2024-01-09,1304,20,22,20,22,5,1\n"
    "2024-01-10,1301,60,62,57,58,5000,0.5\n"
    "2024-01-10,1302,51,51,49,49,10,1\n"
    "2024-01-10,1304,22,22,21,21,5,1\n"
    "2024-01-11,1302,49,50,48,50,10,1\n"
    "2024-01-12,1301,58,65,56,64,3000,1\n"
    "2024-01-12,1302,50,50,50,50,0,1\n"
    "2024-01-15,1301,64,66,63,65,100,1\n"
    "2024-01-15,1302,50,53,50,53,10,1\n"
    "2024-01-16,1301,59,60,58,59.5,200,0.9090909090909091\n"
    "2024-01-16,1302,53,53,52,52,10,1\n"
    "2024-01-16,1303,300,310,290,305,70,1\n"
    "2024-02-01,1301,60,61,59,60,50,1\n"
    "2024-02-01,1302,52,52,52,52,10,1\n"
    "2024-02-01,1303,305,306,301,302,30,1\n";

struct Bar {
  float open, high, low, close;
  double volume;
  int16_t split;
};

SeriesBar Expected(const Bar& b) { return {b.open, b.high, b.low, b.close, b.volume, b.split}; }

std::vector<SeriesBar> Bars(const std::filesystem::path& data, int period, int code) {
  return DecodeSeriesFile(ReadFile(data / SeriesFilePath(period, static_cast<float>(code))));
}

std::string Calendar(const std::filesystem::path& data, const char* name) {
  return ReadFile(data / name);
}

// Imports with the options given; the outcome must be a success.
ImportSummary MustImport(ImportOptions options, std::vector<std::string>* messages = nullptr) {
  ImportCallbacks callbacks;
  callbacks.bad_row = [messages](const BadRow& row) {
    if (messages) messages->push_back(row.message);
  };
  callbacks.note = [messages](const std::string& text) {
    if (messages) messages->push_back("note: " + text);
  };
  const ImportOutcome outcome = ImportPrices(options, callbacks);
  EXPECT_TRUE(outcome.status.ok()) << outcome.status.message();
  return outcome.summary;
}

class HandWorked : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "prices.csv", kLongCsv);
    ImportOptions options;
    options.sources = {dir_ / "prices.csv"};
    options.data_dir = data();
    summary_ = MustImport(options);
  }
  std::filesystem::path data() const { return dir_ / "data"; }

  TempDir dir_;
  ImportSummary summary_;
};

// The weekly and monthly bars: open of the first day, highest high, lowest low, close of the last
// day, the volumes added up; a split puts the prices gathered before it into the new shares
// (divided by 1 + p / 100) and the period carries the splits combined.
TEST_F(HandWorked, WeeklyAndMonthlyBarsFollowTheStatedRules) {
  const auto weekly = Bars(data(), formats::kWeekly, 1301);
  // Week ending 20240113: 08 and 09 gather O100 H120 L95 C118; the split of the 10th halves them
  // (O50 H60 L47.5 C59); the 10th (H62 L57 C58) and the 12th (H65 L56 C64) follow.
  EXPECT_EQ(weekly[297], Expected({50, 65, 47.5f, 64, 11000, 100}));
  // Week ending 20240120: the 15th (O64 H66 L63 C65) divided by 1.1, then the 16th.
  EXPECT_EQ(weekly[298], Expected({static_cast<float>(64 / 1.1), 60, static_cast<float>(63 / 1.1),
                                   59.5f, 300, 10}));
  EXPECT_EQ(weekly[299], Expected({60, 61, 59, 60, 50, 0}));  // week ending 20240203
  EXPECT_EQ(weekly[296], SeriesBar{});                        // before the first day

  const auto monthly = Bars(data(), formats::kMonthly, 1301);
  // January: the week's bar above, then the 15th (H66 C65), then the split of the 16th divides
  // everything by 1.1; the splits combine to 100 x (2 x 1.1 - 1) = 120.
  EXPECT_EQ(monthly[298], Expected({static_cast<float>(50 / 1.1), 60,
                                    static_cast<float>(47.5 / 1.1), 59.5f, 11300, 120}));
  EXPECT_EQ(monthly[299], Expected({60, 61, 59, 60, 50, 0}));

  const auto daily = Bars(data(), formats::kDaily, 1301);
  EXPECT_EQ(daily[292], Expected({100, 110, 95, 105, 1000, 0}));  // 20240108
  EXPECT_EQ(daily[294], Expected({60, 62, 57, 58, 5000, 100}));   // the split on its day
  EXPECT_EQ(daily[295], SeriesBar{});                             // suspended on the 11th
  EXPECT_EQ(daily[298].split, 10);
  EXPECT_EQ(summary_.splits, 2);
}

TEST_F(HandWorked, CalendarsComeFromTheInputDatesFilledOutInFront) {
  // Eight trading days: the 292 daily dates before them are the weekdays before 20240108.
  const std::string daily = Calendar(data(), formats::kDailyCalendar);
  EXPECT_TRUE(daily.ends_with(
      "231229\r\n240101\r\n240102\r\n240103\r\n240104\r\n240105\r\n240108\r\n240109\r\n240110\r\n"
      "240111\r\n240112\r\n240115\r\n240116\r\n240201\r\n"))
      << daily.substr(daily.size() - 120);
  EXPECT_EQ(summary_.padded_days, 292);
  const std::string weekly = Calendar(data(), formats::kWeekDatesFile);
  EXPECT_TRUE(weekly.ends_with(",231230,240106,240113,240120,240203\r\n"))
      << weekly.substr(weekly.size() - 80);
  const std::string monthly = Calendar(data(), formats::kMonthlyCalendar);
  EXPECT_TRUE(monthly.ends_with("231130\r\n231231\r\n240131\r\n240229\r\n"));

  // Korvane reads them: the reference index has a bar on the last day, so that day is the
  // screening date at start-up.
  WriteFile(dir_ / "driver", "\"data/\"\r\n");
  auto market = OpenMarket(dir_.path());
  ASSERT_TRUE(market.ok()) << market.status().message();
  EXPECT_EQ(market->calendar.yyyymmdd[300], 20240201);
  EXPECT_EQ(market->default_screen_bar, 300);
  int16_t week = 0;
  FindWeekIndex(market->calendar, 296, week);  // the 11th lies in the week ending the 13th
  EXPECT_EQ(week, 298);
}

TEST_F(HandWorked, LateListingDelistingAndSuspensionAreEmptyBars) {
  const auto late = Bars(data(), formats::kDaily, 1303);
  for (int k = 0; k < 298; ++k) ASSERT_EQ(late[k], SeriesBar{}) << k;
  EXPECT_EQ(late[298], Expected({300, 310, 290, 305, 70, 0}));
  EXPECT_EQ(Bars(data(), formats::kWeekly, 1303)[298], Expected({300, 310, 290, 305, 70, 0}));

  const auto gone = Bars(data(), formats::kDaily, 1304);
  EXPECT_EQ(gone[294], Expected({22, 22, 21, 21, 5, 0}));
  for (int k = 295; k < 300; ++k) EXPECT_EQ(gone[k], SeriesBar{}) << k;
  EXPECT_EQ(Bars(data(), formats::kWeekly, 1304)[297], Expected({20, 22, 19, 21, 15, 0}));
  EXPECT_EQ(Bars(data(), formats::kWeekly, 1304)[298], SeriesBar{});

  // A zero volume is a trade: the bar is there with volume 0.
  EXPECT_EQ(Bars(data(), formats::kDaily, 1302)[296], Expected({50, 50, 50, 50, 0, 0}));

  PriceSeries loaded;
  ASSERT_TRUE(LoadPriceSeries(DataDir(data()), formats::kDaily, 1301, loaded).ok());
  EXPECT_EQ(loaded.last_bar(), 300);
  EXPECT_EQ(loaded.Close[296], 58);  // the suspended day (slot 296) takes the bar before
}

// Without rows of 1001 the reference index is the stocks' equal-weighted index: 1000 on the first
// day, then moved by the mean of the day-on-day ratios (a split's day counted in the new shares).
TEST_F(HandWorked, ReferenceIndexIsEqualWeightedWhenNotGiven) {
  const auto index = Bars(data(), formats::kDaily, 1001);
  EXPECT_EQ(index[292], Expected({1000, 1000, 1000, 1000, 105 * 1000.0 + 50 * 10 + 20 * 5, 0}));
  const float second = static_cast<float>(1000 * ((118.0 / 105 + 51.0 / 50 + 22.0 / 20) / 3));
  EXPECT_EQ(index[293].close, second);
  const float third = static_cast<float>(second * ((58.0 * 2 / 118 + 49.0 / 51 + 21.0 / 22) / 3));
  EXPECT_EQ(index[294].close, third);
  EXPECT_EQ(index[294].open, third);
  EXPECT_NE(summary_.reference.find("equal-weighted"), std::string::npos);
  EXPECT_EQ(summary_.codes, 5);  // 1301 to 1304 and 1001
  EXPECT_EQ(summary_.first_date, 20240108);
  EXPECT_EQ(summary_.last_date, 20240201);
  EXPECT_EQ(summary_.days, 8);
}

TEST_F(HandWorked, WithoutAStockListEveryCodeIsNamedByItsCodeAndNoTableIsWritten) {
  auto entry = IndexRecord(ReadFile(data() / "INDEX1"), 302);
  EXPECT_EQ(entry.code, 1302.0f);
  EXPECT_EQ(std::string(entry.name.data(), 16), "1302            ");
  EXPECT_EQ(IndexRecord(ReadFile(data() / "INDEX1"), 305).code, 0.0f);
  EXPECT_EQ(ListFiles(data()).find("Code.Tbl"), std::string::npos);
}

// A stock list in UTF-8 or CP932 gives the names, cut to 16 bytes on a character boundary, and
// the code tables of the sections and memberships.
TEST(StockList, NamesAndTablesInUtf8AndCp932) {
  const std::string list =
      "コード,銘柄名,市場・商品区分,日経平均採用銘柄,Margin,Tokyo\r\n"
      "1301,トヨタ自動車株式会社,プライム（内国株式）,1,yes,\r\n"
      "1302,ｱｲｴｲ HD,Standard,0,no,\r\n"
      "1303,\"New, Co\",Growth,,x,0\r\n"
      "1304,旧会社,ETF・ETN,0,0,1\r\n"
      "1999,上場予定,Prime,1,1,\r\n"
      "130A,英字コード,Prime,1,1,\r\n";
  for (const bool cp932 : {false, true}) {
    TempDir dir;
    WriteFile(dir / "prices.csv", kLongCsv);
    WriteFile(dir / "list.csv", cp932 ? *EncodeCp932(list) : "\xEF\xBB\xBF" + list);
    ImportOptions options;
    options.sources = {dir / "prices.csv"};
    options.data_dir = dir / "data";
    options.stock_list = dir / "list.csv";
    std::vector<std::string> notes;
    const ImportSummary summary = MustImport(options, &notes);
    EXPECT_EQ(summary.listed, 5);
    EXPECT_EQ(summary.listed_without_prices, 1);  // 1999: in the tables, no INDEX entry
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("130A"), std::string::npos);

    const std::string index = ReadFile(dir / "data/INDEX1");
    auto name = [&](int record) {
      const StockEntry e = IndexRecord(index, record);
      return DecodeCp932(std::string_view(e.name.data(), 16));
    };
    EXPECT_EQ(name(301), "トヨタ自動車株式");  // 20 bytes cut to 16
    EXPECT_EQ(name(302), "ｱｲｴｲ HD         ");
    EXPECT_EQ(name(303), "New, Co         ");
    EXPECT_EQ(IndexRecord(index, 999).code, 0.0f);
    EXPECT_EQ(ReadFile(dir / "data/T0Code.Tbl"), "1301,1302,1304,1999\r\n");
    EXPECT_EQ(ReadFile(dir / "data/T1Code.Tbl"), "1301,1999\r\n");
    EXPECT_EQ(ReadFile(dir / "data/T2Code.Tbl"), "1302\r\n");
    EXPECT_EQ(ReadFile(dir / "data/T3Code.Tbl"), "1303\r\n");
    EXPECT_EQ(ReadFile(dir / "data/225Code.Tbl"), "1301,1999\r\n");
    EXPECT_EQ(ReadFile(dir / "data/SHNCode.Tbl"), "1301,1303,1999\r\n");
    EXPECT_EQ(ReadFile(dir / "data/O0Code.Tbl"), "");
  }
}

TEST(StockList, ANameShiftJisCannotHoldIsWrittenWithQuestionMarks) {
  TempDir dir;
  WriteFile(dir / "prices.csv", kLongCsv);
  WriteFile(dir / "list.csv",
            "Code,Name\n1301,A\xF0\x9F\x98\x80"
            "B\n");
  ImportOptions options;
  options.sources = {dir / "prices.csv"};
  options.data_dir = dir / "data";
  options.stock_list = dir / "list.csv";
  std::vector<std::string> notes;
  MustImport(options, &notes);
  const StockEntry e = IndexRecord(ReadFile(dir / "data/INDEX1"), 301);
  EXPECT_EQ(std::string(e.name.data(), 16), "A?B             ");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("line 2"), std::string::npos) << notes[0];
}

// Every kind of bad row: skipped and counted, or with --strict the first one stops the import
// and nothing is written. Each message names the file and the line.
TEST(BadRows, EachKindIsNamedCountedAndStopsAStrictImport) {
  const struct {
    std::string row;  // a row of code 1305, or of the code it names
    RowProblem problem;
    std::string says;
  } cases[] = {
      {"2024-01-09,1305,abc,1,1,1,1,1", RowProblem::kBadNumber, "the open \"abc\" is not a number"},
      {"2024-01-09,1305,1,1,1,,1,1", RowProblem::kBadNumber, "the close \"\" is empty"},
      {"2024-01-09,1305,1,1,1,1,1e,1", RowProblem::kBadNumber, "the volume \"1e\""},
      {"2024-13-09,1305,1,1,1,1,1,1", RowProblem::kBadDate, "is not a date"},
      {"09.01.24,1305,1,1,1,1,1,1", RowProblem::kBadDate, "is not a date"},
      {"1979-12-31,1305,1,1,1,1,1,1", RowProblem::kDateOutOfRange, "1980-01-01 to 2079-12-31"},
      {"2024-01-09,1305,1,1,0,1,1,1", RowProblem::kPriceNotAboveZero, "the low \"0\""},
      {"2024-01-09,1305,5,4,6,5,1,1", RowProblem::kHighBelowLow, "high \"4\" is below the low"},
      {"2024-01-09,1305,1,1,1,1,-3,1", RowProblem::kNegativeVolume, "volume \"-3\" is below 0"},
      {"2024-01-10,1304,1,1,1,1,1,1", RowProblem::kDuplicateDate,
       "a second row for code 1304 on 20240110"},
      {"2024-01-05,1302,1,1,1,1,1,1", RowProblem::kDateOutOfOrder, "20240105 of code 1302"},
  };
  for (const auto& c : cases) {
    // The bad row goes after the rows of the 10th, on line 11.
    std::string csv = kLongCsv;
    size_t at = 0;
    for (int line = 0; line < 10; ++line) at = csv.find('\n', at) + 1;
    csv.insert(at, c.row + "\n");
    for (const bool strict : {false, true}) {
      TempDir dir;
      WriteFile(dir / "prices.csv", csv);
      ImportOptions options;
      options.sources = {dir / "prices.csv"};
      options.data_dir = dir / "data";
      options.strict = strict;
      std::vector<BadRow> bad;
      ImportCallbacks callbacks;
      callbacks.bad_row = [&bad](const BadRow& row) { bad.push_back(row); };
      const ImportOutcome outcome = ImportPrices(options, callbacks);
      ASSERT_EQ(bad.size(), 1u) << c.row;
      EXPECT_EQ(bad[0].problem, c.problem) << c.row;
      EXPECT_EQ(bad[0].line, 11) << c.row;
      EXPECT_NE(bad[0].message.find((dir / "prices.csv").string() + "\" line 11: "),
                std::string::npos)
          << bad[0].message;
      EXPECT_NE(bad[0].message.find(c.says), std::string::npos) << bad[0].message;
      if (strict) {
        EXPECT_FALSE(outcome.status.ok()) << c.row;
        EXPECT_FALSE(outcome.writing);
        EXPECT_NE(outcome.status.message().find(bad[0].message), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(dir / "data")) << c.row;
      } else {
        ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
        EXPECT_EQ(outcome.summary.rows_skipped(), 1);
        const PassedOver& kind = outcome.summary.bad_rows[static_cast<size_t>(c.problem)];
        EXPECT_EQ(kind.count, 1);
        ASSERT_EQ(kind.named.size(), 1u);  // the summary names it, whatever is shown
        EXPECT_EQ(kind.named[0], bad[0].message);
        EXPECT_EQ(outcome.summary.rows, 21);
        // The good rows are imported as without the bad one.
        EXPECT_EQ(Bars(dir / "data", formats::kWeekly, 1301)[297],
                  Expected({50, 65, 47.5f, 64, 11000, 100}));
      }
    }
  }
}

TEST(BadRows, ADuplicateAcrossFilesNamesBothRows) {
  TempDir dir;
  WriteFile(dir / "prices.csv", kLongCsv);
  WriteFile(dir / "more/1302.csv", "date,OPEN,High,low,Close,volume\n20240110,9,9,9,9,9\n");
  ImportOptions options;
  options.sources = {dir / "prices.csv", dir / "more"};
  options.data_dir = dir / "data";
  std::vector<std::string> messages;
  const ImportSummary summary = MustImport(options, &messages);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("1302.csv\" line 2: a second row for code 1302 on 20240110 (the "
                             "first is \"" +
                             (dir / "prices.csv").string() + "\" line 9)"),
            std::string::npos)
      << messages[0];
  EXPECT_EQ(summary.rows_skipped(), 1);
  EXPECT_EQ(Bars(dir / "data", formats::kDaily, 1302)[294], Expected({51, 51, 49, 49, 10, 0}));
}

// The per-code layout: files named by code in any of the accepted forms, newest rows first as
// many sites export them, a Stock Splits column, dates with slashes and a CP932 header; rows
// without prices are days without trading.
TEST(PerCodeFiles, NamesOrdersAndColumnsThatSitesExport) {
  TempDir dir;
  WriteFile(dir / "codes/1301.T.csv",
            "Date,Open,High,Low,Close,Adj Close,Volume,Stock Splits\n"
            "2024/01/10,60,62,57,58,58,5000,2\n"
            "2024/01/09,106,120,104,118,59,2000,0\n"
            "2024/1/8,100,110,95,105,52.5,1000,0\n");
  WriteFile(dir / "codes/1302.JP.csv",
            *EncodeCp932("日付,始値,高値,安値,終値,出来高\r\n20240108,50,51,49,50,10\r\n"
                         "20240109,,,,,0\r\n20240110,51,51,49,49,10\r\n"));
  WriteFile(dir / "codes/readme.txt", "not prices");
  WriteFile(dir / "codes/130A.csv", "Date,Open,High,Low,Close,Volume\n20240108,1,1,1,1,1\n");
  ImportOptions options;
  options.sources = {dir / "codes"};
  options.data_dir = dir / "data";
  std::vector<std::string> notes;
  const ImportSummary summary = MustImport(options, &notes);
  EXPECT_EQ(summary.files_read, 2);
  EXPECT_EQ(summary.passed_over[static_cast<size_t>(PassOver::kRowWithoutPrices)].count, 1);
  EXPECT_EQ(summary.rows_skipped(), 0);
  EXPECT_EQ(notes.size(), 2u);  // 130A.csv, readme.txt
  EXPECT_EQ(Bars(dir / "data", formats::kDaily, 1301)[299], Expected({60, 62, 57, 58, 5000, 100}));
  EXPECT_EQ(Bars(dir / "data", formats::kDaily, 1302)[298], SeriesBar{});
  EXPECT_EQ(Bars(dir / "data", formats::kWeekly, 1301)[299],
            Expected({50, 62, 47.5f, 58, 8000, 100}));
}

TEST(ImportInput, MissingColumnsAndSourcesAreErrorsNamingTheFile) {
  TempDir dir;
  WriteFile(dir / "nocode.csv", "Date,Open,High,Low,Close,Volume\n20240108,1,1,1,1,1\n");
  WriteFile(dir / "noclose.csv", "Date,Code,Open,High,Low,Volume\n20240108,1301,1,1,1,1\n");
  WriteFile(dir / "twosplits.csv", "Date,Code,Open,High,Low,Close,Volume,Split,AdjustmentFactor\n");
  const struct {
    std::string source, says;
  } cases[] = {
      {"nocode.csv", "no Code column, and the file name is not a code"},
      {"noclose.csv", "no column Close in the header"},
      {"twosplits.csv", "more than one split column"},
      {"missing.csv", "no such file or folder"},
  };
  for (const auto& c : cases) {
    ImportOptions options;
    options.sources = {dir / c.source};
    options.data_dir = dir / "data";
    const ImportOutcome outcome = ImportPrices(options, {});
    EXPECT_FALSE(outcome.status.ok()) << c.source;
    EXPECT_FALSE(outcome.writing);
    EXPECT_NE(outcome.status.message().find(c.source), std::string::npos)
        << outcome.status.message();
    EXPECT_NE(outcome.status.message().find(c.says), std::string::npos) << outcome.status.message();
    EXPECT_FALSE(std::filesystem::exists(dir / "data"));
  }
}

// The data directory: a folder holding other files is refused; an earlier import is written over
// (its files the new one does not hold removed, the universe work file kept); --update needs an
// earlier import; a driver naming another directory is kept.
TEST(ImportDirectory, RefusesOtherDataAndWritesOverAnEarlierImport) {
  TempDir dir;
  WriteFile(dir / "prices.csv", kLongCsv);
  WriteFile(dir / "one.csv", "Date,Code,Open,High,Low,Close,Volume\n2024-01-08,1305,1,1,1,1,1\n");
  ImportOptions options;
  options.sources = {dir / "prices.csv"};
  options.data_dir = dir / "theirs";
  WriteFile(dir / "theirs/INDEX1", "mine");
  ImportOutcome outcome = ImportPrices(options, {});
  EXPECT_FALSE(outcome.status.ok());
  EXPECT_NE(outcome.status.message().find("did not import"), std::string::npos);
  EXPECT_EQ(ListFiles(dir / "theirs"), "INDEX1\n");

  options.data_dir = dir / "data";
  options.update = true;
  outcome = ImportPrices(options, {});
  EXPECT_FALSE(outcome.status.ok());
  EXPECT_NE(outcome.status.message().find("no earlier import"), std::string::npos);

  options.update = false;
  MustImport(options);
  WriteFile(dir / "data/KENKUBUN.TBL", "work file");
  EXPECT_TRUE(std::filesystem::exists(dir / "data/d/1/d1304"));
  options.sources = {dir / "one.csv"};
  const ImportSummary again = MustImport(options);
  EXPECT_TRUE(again.replaced_previous);
  EXPECT_GT(again.files_removed, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "data/d/1/d1304"));
  EXPECT_TRUE(std::filesystem::exists(dir / "data/d/1/d1305"));
  EXPECT_EQ(ReadFile(dir / "data/KENKUBUN.TBL"), "work file");

  // The same import again changes nothing.
  const ImportSummary same = MustImport(options);
  EXPECT_EQ(same.files_written, 0);
  EXPECT_GT(same.files_unchanged, 0);

  WriteFile(dir / "work/driver", "\"/somewhere/else/\"\r\n");
  options.driver_workdir = dir / "work";
  outcome = ImportPrices(options, {});
  EXPECT_FALSE(outcome.status.ok());
  EXPECT_NE(outcome.status.message().find("already names"), std::string::npos);
  EXPECT_EQ(ReadFile(dir / "work/driver"), "\"/somewhere/else/\"\r\n");
}

// A working directory holding the user's files is imported into and imported over again: the
// files the import did not write stay byte for byte (the sources inside it too), and what it
// removes is only what its manifest lists as its own, never through a link or out of the folder.
TEST(ImportDirectory, RemovesOnlyWhatAnEarlierImportListedAsItsOwn) {
  TempDir dir;
  const std::filesystem::path work = dir / "work";
  const std::map<std::string, std::string> user_files = {
      {"Zarek8.TXT", "results"},
      {"Zarek8Env.csv", "settings"},
      {"INPTMP1", "my fund"},
      {"history/20240105.TXT", "old results"},
      {"notes.txt", "notes"},
      {"mine/a.csv", "Date,Code,Open,High,Low,Close,Volume\n"},
      {"p.csv", kLongCsv},
      {"q.csv",
       "Date,Code,Open,High,Low,Close,Volume\n"
       "2024-01-08,1305,1,1,1,1,1\n"}};
  for (const auto& [name, bytes] : user_files) WriteFile(work / name, bytes);
  WriteFile(dir / "outside.txt", "outside");
  ImportOptions options;
  options.sources = {work / "p.csv"};
  options.data_dir = work;
  options.driver_workdir = work;
  MustImport(options);
  EXPECT_TRUE(std::filesystem::exists(work / "d/1/d1304"));
  EXPECT_NE(ReadFile(work / "import-manifest.txt").find("\r\nfile d/1/d1304\r\n"),
            std::string::npos);

  // Over an earlier import, with its manifest made to claim a source, a user file, a path out of
  // the folder and a path through a link.
  std::filesystem::create_directory_symlink(dir.path(), work / "link");
  WriteFile(work / "import-manifest.txt",
            ReadFile(work / "import-manifest.txt") +
                "file q.csv\r\nfile ../outside.txt\r\nfile link/outside.txt\r\n");
  options.sources = {work / "q.csv"};
  const ImportSummary again = MustImport(options);
  EXPECT_GT(again.files_removed, 0);
  EXPECT_FALSE(std::filesystem::exists(work / "d/1/d1304"));
  EXPECT_TRUE(std::filesystem::exists(work / "d/1/d1305"));
  for (const auto& [name, bytes] : user_files) EXPECT_EQ(ReadFile(work / name), bytes) << name;
  EXPECT_EQ(ReadFile(dir / "outside.txt"), "outside");
  const std::string manifest = ReadFile(work / "import-manifest.txt");
  EXPECT_EQ(manifest.find("file d/1/d1304"), std::string::npos);
  EXPECT_EQ(manifest.find("outside"), std::string::npos);

  // A manifest of an import that listed no files: only files named as an import names its own go.
  std::string unlisted;
  for (size_t at = 0, end; at < manifest.size(); at = end + 2) {
    end = manifest.find("\r\n", at);
    if (manifest.compare(at, 5, "file ") != 0) unlisted += manifest.substr(at, end + 2 - at);
  }
  WriteFile(work / "import-manifest.txt", unlisted);
  WriteFile(work / "d/1/d1399", "a stale series file");
  options.sources = {work / "p.csv"};
  MustImport(options);
  EXPECT_FALSE(std::filesystem::exists(work / "d/1/d1399"));
  EXPECT_TRUE(std::filesystem::exists(work / "d/1/d1304"));
  for (const auto& [name, bytes] : user_files) EXPECT_EQ(ReadFile(work / name), bytes) << name;
}

// Every regular file below `root` with its bytes.
std::map<std::string, std::string> FolderBytes(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  std::istringstream names(ListFiles(root));
  for (std::string name; std::getline(names, name);) files[name] = ReadFile(root / name);
  return files;
}

// --update over an earlier series file it cannot read stops, naming the file, and writes nothing:
// taking the file as empty would drop its bars. A missing file is taken as empty, as before.
TEST(ImportDirectory, AnUpdateStopsAtAnEarlierFileItCannotRead) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> spoil;  // given the series file
  };
  const Case cases[] = {
      {"no permission",
       [](const std::filesystem::path& file) {
         std::filesystem::permissions(file, std::filesystem::perms::none);
       }},
      {"a FIFO",
       [](const std::filesystem::path& file) {
         std::filesystem::remove(file);
         ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
       }},
      {"a link to /dev/zero",
       [](const std::filesystem::path& file) {
         std::filesystem::remove(file);
         std::filesystem::create_symlink("/dev/zero", file);
       }},
      {"a folder",
       [](const std::filesystem::path& file) {
         std::filesystem::remove(file);
         std::filesystem::create_directory(file);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool permission = std::string(c.name) == "no permission";
    if (permission && ::geteuid() == 0) continue;  // root reads it all the same
    TempDir dir;
    WriteFile(dir / "prices.csv", kLongCsv);
    WriteFile(dir / "later.csv",
              "Date,Code,Open,High,Low,Close,Volume\n2024-02-02,1301,60,61,59,60,50\n"
              "2024-02-02,1302,52,52,52,52,10\n");
    ImportOptions options;
    options.sources = {dir / "prices.csv"};
    options.data_dir = dir / "data";
    MustImport(options);
    const std::filesystem::path spoilt = dir / "data" / SeriesFileOf(1302, formats::kWeekly);
    c.spoil(spoilt);
    const std::string files_before = ListFiles(dir / "data");
    const auto before = FolderBytes(dir / "data");
    options.sources = {dir / "later.csv"};
    options.update = true;
    const ImportOutcome outcome = ImportPrices(options, {});
    EXPECT_FALSE(outcome.status.ok());
    EXPECT_TRUE(outcome.writing);  // exit status 1
    EXPECT_NE(outcome.status.message().find(spoilt.string()), std::string::npos)
        << outcome.status.message();
    EXPECT_NE(outcome.status.message().find("without --update"), std::string::npos);
    EXPECT_EQ(ListFiles(dir / "data"), files_before);
    EXPECT_EQ(FolderBytes(dir / "data"), before);
    if (permission) std::filesystem::permissions(spoilt, std::filesystem::perms::owner_all);
  }
}

// One import at a time per folder: while another holds the folder an import refuses at once,
// naming it and writing nothing; told to wait, it goes on once the other ends.
TEST(ImportDirectory, AnotherImportIntoTheFolderIsRefusedOrWaitedFor) {
  TempDir dir;
  WriteFile(dir / "prices.csv", kLongCsv);
  ImportOptions options;
  options.sources = {dir / "prices.csv"};
  options.data_dir = dir / "data";
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier import" : "into a new folder");
    if (earlier) MustImport(options);
    auto other = ImportLock::Acquire(dir / "data", false);
    ASSERT_TRUE(other.ok()) << other.status().message();
    const std::string files_before = ListFiles(dir / "data");
    const ImportOutcome outcome = ImportPrices(options, {});
    EXPECT_EQ(outcome.status.kind(), StatusKind::kBusy);
    EXPECT_TRUE(outcome.writing);  // exit status 1, not a fault of the options
    EXPECT_NE(outcome.status.message().find((dir / "data").string()), std::string::npos)
        << outcome.status.message();
    EXPECT_EQ(ListFiles(dir / "data"), files_before);
  }

  ImportLock held = ImportLock::Acquire(dir / "data", false).value();
  std::thread release([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held = ImportLock();
  });
  options.wait = true;
  MustImport(options);
  release.join();
}

// --index gives the reference index from a file in the per-code layout; rows of 1001 from two
// places are refused.
TEST(ReferenceIndex, FromAnIndexFileOrTheSourcesButNotBoth) {
  TempDir dir;
  WriteFile(dir / "prices.csv", kLongCsv);
  WriteFile(dir / "nikkei.csv",
            "Date,Open,High,Low,Close,Volume\n2024-01-08,33000,33100,32900,33050,1.5e9\n"
            "2024-02-01,36000,36100,35900,36050,2e9\n");
  ImportOptions options;
  options.sources = {dir / "prices.csv"};
  options.data_dir = dir / "data";
  options.index_file = dir / "nikkei.csv";
  const ImportSummary summary = MustImport(options);
  EXPECT_NE(summary.reference.find("nikkei.csv"), std::string::npos) << summary.reference;
  const auto index = Bars(dir / "data", formats::kDaily, 1001);
  EXPECT_EQ(index[292], Expected({33000, 33100, 32900, 33050, 1.5e9, 0}));
  EXPECT_EQ(index[293], SeriesBar{});
  EXPECT_EQ(index[299], Expected({36000, 36100, 35900, 36050, 2e9, 0}));
  EXPECT_NE(ReadFile(dir / "data/import-manifest.txt").find("reference-index given"),
            std::string::npos);

  WriteFile(dir / "with1001.csv", std::string(kLongCsv) + "2024-02-02,1001,1,1,1,1,1,1\n");
  options.sources = {dir / "with1001.csv"};
  options.data_dir = dir / "data2";
  const ImportOutcome outcome = ImportPrices(options, {});
  EXPECT_FALSE(outcome.status.ok());
  EXPECT_NE(outcome.status.message().find("both from --index and from"), std::string::npos);
}

// An import interrupted while renaming its files leaves the manifest marked: an update is
// refused, a new import writes over the folder.
TEST(ImportDirectory, AnInterruptedImportIsNotUpdated) {
  TempDir dir;
  WriteFile(dir / "prices.csv", kLongCsv);
  ImportOptions options;
  options.sources = {dir / "prices.csv"};
  options.data_dir = dir / "data";
  MustImport(options);
  const std::string manifest = ReadFile(dir / "data/import-manifest.txt");
  WriteFile(dir / "data/import-manifest.txt", manifest + "incomplete\r\n");
  options.update = true;
  const ImportOutcome outcome = ImportPrices(options, {});
  EXPECT_FALSE(outcome.status.ok());
  EXPECT_NE(outcome.status.message().find("interrupted"), std::string::npos);
  options.update = false;
  MustImport(options);
  EXPECT_EQ(ReadFile(dir / "data/import-manifest.txt"), manifest);
}

// Rows handed over in memory (as a data API gives them) import to the same files as the same rows
// read from a CSV file; bad rows are named by the source, the code and the date.
TEST(DailyRows, ImportAsTheSameRowsFromAFile) {
  TempDir dir;
  WriteFile(dir / "prices.csv", kLongCsv);
  ImportOptions options;
  options.sources = {dir / "prices.csv"};
  options.data_dir = dir / "from-csv";
  MustImport(options);

  DailyRowsInput input;
  input.source = "test API";
  std::istringstream lines(kLongCsv);
  std::string line;
  std::getline(lines, line);  // the header
  std::map<int, std::vector<DailyRow>> by_code;
  while (std::getline(lines, line)) {
    int y = 0, m = 0, d = 0, code = 0;
    DailyRow row;
    char factor[32] = "";
    ASSERT_GE(std::sscanf(line.c_str(), "%d-%d-%d,%d,%lf,%lf,%lf,%lf,%lf,%31s", &y, &m, &d, &code,
                          &row.open, &row.high, &row.low, &row.close, &row.volume, factor),
              9)
        << line;  // the factor may be empty
    row.yyyymmdd = y * 10000 + m * 100 + d;
    row.split = std::strtod(factor, nullptr);
    by_code[code].insert(by_code[code].begin(), row);  // newest first: any order is taken
  }
  by_code[1302].push_back({20240110, 1, 1, 2, 1, 1, 0});   // a high below the low, and a
  by_code[1302].push_back({20240111, 1, 1, 1, 1, 1, -1});  // split the files cannot hold
  for (auto& [code, rows] : by_code) input.codes.push_back({code, rows});
  ImportTarget target;
  target.data_dir = dir / "from-rows";
  std::vector<std::string> messages;
  ImportCallbacks callbacks;
  callbacks.bad_row = [&messages](const BadRow& row) { messages.push_back(row.message); };
  const ImportOutcome outcome = ImportDailyRows(input, target, callbacks);
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
  EXPECT_EQ(outcome.summary.rows_skipped(), 2);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_NE(messages[0].find("\"test API\" code 1302 on 20240110: the high"), std::string::npos)
      << messages[0];
  EXPECT_EQ(ListFiles(dir / "from-rows"), ListFiles(dir / "from-csv"));
  std::istringstream files(ListFiles(dir / "from-csv"));
  for (std::string name; std::getline(files, name);) {
    EXPECT_TRUE(ReadFile(dir / "from-rows" / name) == ReadFile(dir / "from-csv" / name)) << name;
  }
  EXPECT_EQ(LastImportedDate(dir / "from-rows"), 20240201);
  EXPECT_EQ(LastImportedDate(dir / "nothing"), std::nullopt);
}

TEST(ImportCommand, ExitStatusAndSummary) {
  TempDir dir;
  WriteFile(dir / "prices.csv", std::string(kLongCsv) + "2024-02-02,1301,5,4,6,5,1,1\n");
  auto r = testing::RunCliIn(dir.path(), "import prices.csv --to data --driver");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("prices.csv\" line 22: the high \"4\" is below the low \"6\""),
            std::string::npos)
      << r.err;
  for (const char* line :
       {"  codes            5", "  trading days     8, data from 2024-01-08 to 2024-02-01",
        "  splits found     2", "21 read, 1 skipped as bad (high below low 1)",
        "1001 an equal-weighted index"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_EQ(ReadFile(dir / "driver"), "\"data/\"\r\n");
  // A small file's reading is counted in whole KB, never as "0 of 0 KB".
  EXPECT_NE(r.err.find("reading: 1 of 1 KB"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("0 of 0 KB"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("older days"), std::string::npos) << r.out;  // eight days only
  r = testing::RunCliIn(dir.path(), "screen");
  // No stock list: no table for the default universe, so the run lists no stock and writes
  // nothing.
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "Zarek8.TXT"));

  r = testing::RunCliIn(dir.path(), "import prices.csv --to data2 --strict");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--strict"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "data2"));
  r = testing::RunCliIn(dir.path(), "import prices.csv");
  EXPECT_EQ(r.exit_code, 2);  // --to is needed
}

// More weekdays than the daily bars hold: the summary says how many of the oldest lie before them.
TEST(ImportCommand, SaysWhichOldestDaysLieBeforeTheDailyBars) {
  TempDir dir;
  std::string csv = "Date,Code,Open,High,Low,Close,Volume\n";
  std::tm day{};
  day.tm_year = 2024 - 1900;
  day.tm_mon = 0;
  day.tm_mday = 1;  // a Monday
  for (int weekdays = 0; weekdays < 320; ++day.tm_mday) {
    std::tm normal = day;
    std::mktime(&normal);
    if (normal.tm_wday == 0 || normal.tm_wday == 6) continue;
    char line[64];
    std::snprintf(line, sizeof line, "%04d-%02d-%02d,1301,100,101,99,100,1000\n",
                  normal.tm_year + 1900, normal.tm_mon + 1, normal.tm_mday);
    csv += line;
    ++weekdays;
  }
  WriteFile(dir / "prices.csv", csv);
  const auto r = testing::RunCliIn(dir.path(), "import prices.csv --to data");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const char* line :
       {"  trading days     320, data from 2024-01-01 to 2025-03-21",
        "  older days       the oldest 20 lie before the 300 daily bars, which start on "
        "2024-01-29; the weekly and monthly bars take them in\n"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
}

}  // namespace
}  // namespace korvane
