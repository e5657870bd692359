#include "importer/price_csv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

TEST(ParseImportDate, AcceptedFormsAndRealDatesOnly) {
  const struct {
    const char* text;
    DateOrder order;
    int yyyymmdd;  // 0: not a date
  } cases[] = {
      {"20240104", DateOrder::kUnknown, 20240104},
      {"2024-01-04", DateOrder::kUnknown, 20240104},
      {"2024/01/04", DateOrder::kUnknown, 20240104},
      {"2024.01.04", DateOrder::kUnknown, 20240104},
      {"2024/1/4", DateOrder::kUnknown, 20240104},
      {" 2024-1-04 ", DateOrder::kUnknown, 20240104},
      {"2024-01-04 00:00:00", DateOrder::kUnknown, 20240104},
      {"2024-01-04T09:00:00+09:00", DateOrder::kUnknown, 20240104},
      {"2024-12-24 00:00:00+09:00", DateOrder::kUnknown, 20241224},  // Ticker.history()
      {"2024年12月24日", DateOrder::kUnknown, 20241224},
      {"2024年1月4日", DateOrder::kUnknown, 20240104},
      {"24.12.2024", DateOrder::kUnknown, 20241224},  // the day first with dots
      {"12/24/2024", DateOrder::kUnknown, 20241224},  // month first unless the file says
      {"12/24/2024", DateOrder::kMonthFirst, 20241224},
      {"24/12/2024", DateOrder::kDayFirst, 20241224},
      {"01/02/2024", DateOrder::kMonthFirst, 20240102},
      {"01/02/2024", DateOrder::kDayFirst, 20240201},
      {"24/12/2024", DateOrder::kMonthFirst, 0},
      {"24/12/25", DateOrder::kUnknown, 20241225},  // a Japanese site's year first
      {"24/12/25", DateOrder::kYearFirst, 20241225},
      {"99/01/04", DateOrder::kUnknown, 19990104},
      {"25/12/24", DateOrder::kDayFirst, 20241225},
      {"12/25/24", DateOrder::kMonthFirst, 20241225},
      {"12/25/24", DateOrder::kUnknown, 0},
      {"24-12-25", DateOrder::kUnknown, 0},
      {"Dec 24, 2024", DateOrder::kUnknown, 20241224},
      {"jan 02, 2025", DateOrder::kUnknown, 20250102},
      {"Foo 02, 2025", DateOrder::kUnknown, 0},
      {"2024-02-29", DateOrder::kUnknown, 20240229},
      {"2023-02-29", DateOrder::kUnknown, 0},
      {"2024-00-10", DateOrder::kUnknown, 0},
      {"2024-01-32", DateOrder::kUnknown, 0},
      {"2024-01/04", DateOrder::kUnknown, 0},
      {"240104", DateOrder::kUnknown, 0},
      {"2024-01-", DateOrder::kUnknown, 0},
      {"", DateOrder::kUnknown, 0},
      {"2024-001-04", DateOrder::kUnknown, 0},
      {"1/2/24", DateOrder::kUnknown, 0},
      {"abcdefgh", DateOrder::kUnknown, 0},
  };
  for (const auto& c : cases) {
    const std::optional<int> day = ParseImportDate(c.text, c.order);
    if (c.yyyymmdd == 0) {
      EXPECT_FALSE(day.has_value()) << c.text;
    } else {
      ASSERT_TRUE(day.has_value()) << c.text;
      EXPECT_EQ(Yyyymmdd(*day), c.yyyymmdd) << c.text;
    }
  }
}

TEST(ParseImportDate, WhatADateSaysOfTheOrderOfDayAndMonth) {
  EXPECT_EQ(DateOrderOf("12/24/2024"), DateOrder::kMonthFirst);
  EXPECT_EQ(DateOrderOf("24/12/2024"), DateOrder::kDayFirst);
  EXPECT_EQ(DateOrderOf("01/02/2024"), DateOrder::kUnknown);
  EXPECT_EQ(DateOrderOf("2024/12/24"), DateOrder::kUnknown);
  EXPECT_TRUE(HasYearLastDate("01/02/2024"));
  EXPECT_TRUE(HasYearLastDate("1-2-2024 00:00"));
  EXPECT_FALSE(HasYearLastDate("24.12.2024"));
  EXPECT_FALSE(HasYearLastDate("2024-01-02"));
}

// Numbers as exports write them; a suffix moves the decimal point in the text, so the value is
// exactly that of the number written out.
TEST(ParseCell, NumbersWithSeparatorsAndSuffixesAndEmptyCells) {
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"2835.0", 2835.0},
      {"1,234.50", 1234.5},
      {"131.30M", 131300000.0},
      {"1.03B", 1030000000.0},
      {"564.84K", 564840.0},
      {"0.5K", 500.0},
      {"12M", 12000000.0},
      {".25K", 250.0},
      {"1.23456M", 1234560.0},
      {"1.2345678K", 1234.5678},
      {"-1.5K", -1500.0},
      {"1.5e9", 1.5e9},
      {"M", std::nullopt},
      {"1.2.3M", std::nullopt},
      {"1e3K", std::nullopt},
      {"12%", std::nullopt},
      {"1e", std::nullopt},
      {"", std::nullopt},
      // Plain text is read in place, the rest through the written-out form: both the same.
      {" 1,234 ", 1234.0},
      {"\t2835.5\t", 2835.5},
      {"+12", 12.0},
      {"5.", 5.0},
      {".5", 0.5},
      {"12k", 12000.0},
      {"1 2", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"1e400", std::nullopt},
      {"-", std::nullopt},
      {"1.5e-3", 0.0015},
  };
  for (const auto& c : cases) {
    const std::optional<double> value = ParseCellDouble(c.text);
    ASSERT_EQ(value.has_value(), c.value.has_value()) << c.text;
    if (value) {
      EXPECT_EQ(*value, *c.value) << c.text;
    }
  }
  // The float nearest to the decimal value, not to the double.
  EXPECT_EQ(ParseCellFloat("131.30M"), 131300000.0f);
  EXPECT_EQ(ParseCellFloat("1,234.56"), 1234.56f);
  for (const char* empty : {"", "  ", "null", "NULL", "NaN", "nan", "-", " - "}) {
    EXPECT_TRUE(IsEmptyCell(empty)) << empty;
  }
  for (const char* value : {"0", "--", "-1", "n/a0"}) EXPECT_FALSE(IsEmptyCell(value)) << value;
}

TEST(ParseImportCode, FourDigitsOrTheFiveDigitFormAndAMarketSuffix) {
  const struct {
    const char* text;
    int code;
  } cases[] = {{"7203", 7203}, {"72030", 7203}, {"7203.T", 7203}, {" 1001 ", 1001},
               {"9999", 9999}, {"72031", 0},    {"130A", 0},      {"130A0", 0},
               {"1000", 0},    {"720", 0},      {"7203.", 0},     {"7203.1", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseImportCode(c.text), c.code) << c.text;
}

TEST(CodeOfFileName, PerCodeFileNames) {
  const struct {
    const char* name;
    int code;
    const char* code_text;
  } cases[] = {{"7203.csv", 7203, "7203"},      {"7203.T.csv", 7203, "7203"},
               {"7203.JP.CSV", 7203, "7203"},   {"7203.jp.txt", 7203, "7203"},
               {"7203_jp_d.csv", 7203, "7203"}, {"7203_2024.csv", 7203, "7203"},
               {"7203 (1).csv", 7203, "7203"},  {"7203-T.csv", 7203, "7203"},
               {"130A.csv", 0, "130A"},         {"130A.T.csv", 0, "130A"},
               {"130a_jp_d.csv", 0, "130a"},    {"7203.xlsx", 0, ""},
               {"prices.csv", 0, "prices"},     {"7203.1.csv", 0, "7203"},
               {"7203..csv", 0, "7203"},        {"72030.csv", 0, "72030"}};
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(CodeOfFileName(c.name, &text), c.code) << c.name;
    EXPECT_EQ(text, c.code_text) << c.name;
  }
}

// A split percentage from each form of split column. The factors and ratios are not exact in
// binary, as exports write them: a truncation in place of the rounding gives 9, 199 or -66.
TEST(SplitPercent, RoundsTheFactorsAndRatiosExportsWrite) {
  const struct {
    double value;
    SplitKind kind;
    std::optional<int16_t> percent;
  } cases[] = {
      {0.5, SplitKind::kFactor, 100},
      {0.909091, SplitKind::kFactor, 10},  // 1:1.1 as written with six digits: 9.99998...
      {1 / 1.1, SplitKind::kFactor, 10},
      {0.333333, SplitKind::kFactor, 200},  // 1:3: 200.0003
      {0.333334, SplitKind::kFactor, 200},  // 1:3 rounded up: 199.9994
      {0.2, SplitKind::kFactor, 400},
      {1.0, SplitKind::kFactor, 0},
      {10.0, SplitKind::kFactor, -90},  // 10:1 consolidation
      {3.0, SplitKind::kFactor, -67},   // 3:1: -66.67
      {1.1, SplitKind::kFactor, -9},
      {0.0, SplitKind::kFactor, std::nullopt},
      {0.001, SplitKind::kFactor, std::nullopt},  // 99900: beyond the files
      {-2.0, SplitKind::kFactor, std::nullopt},
      {2.0, SplitKind::kRatio, 100},
      {1.1, SplitKind::kRatio, 10},
      {3.0, SplitKind::kRatio, 200},
      {0.1, SplitKind::kRatio, -90},
      {0.3333, SplitKind::kRatio, -67},  // -66.67
      {0.0, SplitKind::kRatio, 0},
      {-1.0, SplitKind::kRatio, std::nullopt},
      {100.0, SplitKind::kPercent, 100},
      {10.5, SplitKind::kPercent, std::nullopt},
      {-100.0, SplitKind::kPercent, std::nullopt},
      {32767.0, SplitKind::kPercent, 32767},
      {32768.0, SplitKind::kPercent, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitPercent(c.value, c.kind), c.percent)
        << c.value << " kind " << static_cast<int>(c.kind);
  }
}

// What a reading handed on: per code, the rows in the file's order.
struct Read {
  std::map<int, std::vector<PriceRow>> rows;
  std::vector<BadRow> bad;
  std::vector<std::pair<PassOver, std::string>> passed;
  StatusOr<PriceFileResult> result = Status::Error("not read");
};

Read ReadText(const std::string& text, PriceFileOptions options = {"p.csv"},
              size_t piece = kCsvPieceBytes) {
  Read read;
  PriceFileCallbacks callbacks;
  callbacks.row = [&read](int code, const PriceRow& row) {
    read.rows[code].push_back(row);
    return Status();
  };
  callbacks.bad_row = [&read](const BadRow& row) {
    read.bad.push_back(row);
    return true;
  };
  callbacks.passed_over = [&read](PassOver kind, const std::string& name, int64_t) {
    read.passed.emplace_back(kind, name);
  };
  StringSource source(text);
  CsvStream stream(source, options.name, piece);
  read.result = ReadPriceFile(stream, options, callbacks);
  return read;
}

SeriesBar Bar(float open, float high, float low, float close, double volume, int16_t split = 0) {
  return SeriesBar{open, high, low, close, volume, split};
}

// A file's rows go to their codes' lists; the order of a code's dates may rise or fall, but not
// both; the header is matched without regard to case, blanks and "_".
TEST(ReadPriceFile, RowsByCodeInEitherOrder) {
  const std::string csv =
      "\xEF\xBB\xBF"
      "date , CODE,Open,HIGH,low,close,Vol_ume,Adjustment_Factor\n"
      "2024-01-05,1301,1,2,1,2,10,1\n"
      "2024-01-05,1302,1,2,1,2,10,1\n"
      "2024-01-04,1301,1,2,1,2,10,1\n"
      "2024-01-04,1302,\"1,000\",\"1,000\",1000,1000,\"2,000\",1\n"
      "2024-01-03,1301,1,2,1,2,10,0.5\n"
      "2024-01-06,1301,1,2,1,2,10,1\n";
  const Read read = ReadText(csv);
  ASSERT_TRUE(read.result.ok()) << read.result.status().message();
  ASSERT_EQ(read.bad.size(), 1u);
  EXPECT_EQ(read.bad[0].problem, RowProblem::kDateOutOfOrder);
  EXPECT_EQ(read.bad[0].line, 7);
  EXPECT_EQ(read.result->rows, 6);
  EXPECT_EQ(read.result->stored, 5);
  ASSERT_EQ(read.rows.at(1301).size(), 3u);
  EXPECT_EQ(read.rows.at(1301)[2].bar.split, 100);
  EXPECT_EQ(read.rows.at(1301)[2].line, 6u);
  ASSERT_EQ(read.rows.at(1302).size(), 2u);
  EXPECT_EQ(read.rows.at(1302)[1].bar, Bar(1000, 1000, 1000, 1000, 2000));
}

// A date read once for the rows that repeat its text: each row still gets its own day, and each
// bad date is reported on its own line.
TEST(ReadPriceFile, ADateRepeatedRowAfterRow) {
  const std::string csv =
      "Date,Code,Open,High,Low,Close,Volume\n"
      "2024-01-04,1301,1,2,1,2,10\n"
      "2024-01-04,1302,1,2,1,2,10\n"
      "2024-13-04,1301,1,2,1,2,10\n"
      "2024-13-04,1302,1,2,1,2,10\n"
      "1979-12-31,1302,1,2,1,2,10\n"
      "1979-12-31,1301,1,2,1,2,10\n"
      "2024-01-05,1301,1,2,1,2,10\n"
      "2024-01-05,1302,1,2,1,2,10\n";
  const Read read = ReadText(csv);
  ASSERT_TRUE(read.result.ok()) << read.result.status().message();
  ASSERT_EQ(read.bad.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(read.bad[i].line, static_cast<int>(i) + 4);
    EXPECT_EQ(read.bad[i].problem, i < 2 ? RowProblem::kBadDate : RowProblem::kDateOutOfRange);
  }
  for (int code : {1301, 1302}) {
    ASSERT_EQ(read.rows.at(code).size(), 2u) << code;
    EXPECT_EQ(read.rows.at(code)[0].day, DaysFromCivil(2024, 1, 4)) << code;
    EXPECT_EQ(read.rows.at(code)[1].day, DaysFromCivil(2024, 1, 5)) << code;
  }
}

// The exports traders have, each read to the same days: a Python download library's three-line
// header for one ticker (with and without Adj Close) and for several (columns grouped by field or
// by ticker), its Ticker.history() form, an investing site's export (newest first, "Price",
// "Vol." with suffixes, quoted thousands, dates month first) in English and in Japanese, a quote
// site's ASCII files, the exchange data API's columns, Japanese sites' and brokers' files.
TEST(ReadPriceFile, TheExportsTradersHave) {
  const struct {
    const char* what;
    std::string csv;
    int file_code;
  } cases[] = {
      {"download, one ticker",
       "Price,Adj Close,Close,High,Low,Open,Volume\n"
       "Ticker,7203.T,7203.T,7203.T,7203.T,7203.T,7203.T\n"
       "Date,,,,,,\n"
       "2024-12-24,2800.5,2835.0,2858.0,2829.0,2850.0,19906300\n"
       "2024-12-25,2810.0,2845.0,2860.0,2830.0,2840.0,1000\n",
       0},
      {"download, auto adjusted",
       "Price,Close,High,Low,Open,Volume\n"
       "Ticker,7203.T,7203.T,7203.T,7203.T,7203.T\n"
       "Date,,,,,\n"
       "2024-12-24,2835.0,2858.0,2829.0,2850.0,19906300\n"
       "2024-12-25,2845.0,2860.0,2830.0,2840.0,1000\n",
       0},
      {"download, one ticker not a code, file named by it",
       "Price,Close,High,Low,Open,Volume\n"
       "Ticker,TOYOTA,TOYOTA,TOYOTA,TOYOTA,TOYOTA\n"
       "Date,,,,,\n"
       "2024-12-24,2835.0,2858.0,2829.0,2850.0,19906300\n"
       "2024-12-25,2845.0,2860.0,2830.0,2840.0,1000\n",
       7203},
      {"download, an older version: the first cells empty",
       ",Adj Close,Close,High,Low,Open,Volume\n"
       ",7203.T,7203.T,7203.T,7203.T,7203.T,7203.T\n"
       "Date,,,,,,\n"
       "2024-12-24,2800.5,2835.0,2858.0,2829.0,2850.0,19906300\n"
       "2024-12-25,2810.0,2845.0,2860.0,2830.0,2840.0,1000\n",
       0},
      {"a table written with its date index unnamed",
       ",Open,High,Low,Close,Volume\n"
       "2024-12-24,2850.0,2858.0,2829.0,2835.0,19906300\n"
       "2024-12-25,2840.0,2860.0,2830.0,2845.0,1000\n",
       7203},
      {"a quote site's ASCII file",
       "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n"
       "7203.JP,D,20241224,000000,2850,2858,2829,2835,19906300,0\n"
       "7203.JP,D,20241225,000000,2840,2860,2830,2845,1000,0\n",
       0},
      {"the exchange data API's names",
       "Date,Code,O,H,L,C,UL,LL,Vo,Va,AdjFactor,AdjO,AdjH,AdjL,AdjC,AdjVo\n"
       "2024-12-24,72030,2850,2858,2829,2835,0,0,19906300,5.6e10,1,2850,2858,2829,2835,19906300\n"
       "2024-12-25,72030,2840,2860,2830,2845,0,0,1000,2.8e6,1,2840,2860,2830,2845,1000\n",
       0},
      {"the exchange data API's rows written with a numbered index",
       ",Date,Code,Open,High,Low,Close,UpperLimit,LowerLimit,Volume,TurnoverValue,"
       "AdjustmentFactor,AdjustmentOpen,AdjustmentHigh,AdjustmentLow,AdjustmentClose,"
       "AdjustmentVolume\n"
       "0,2024-12-24,72030,2850.0,2858.0,2829.0,2835.0,0,0,19906300.0,5.6e10,1.0,2850.0,2858.0,"
       "2829.0,2835.0,19906300.0\n"
       "1,2024-12-25,72030,2840.0,2860.0,2830.0,2845.0,0,0,1000.0,2.8e6,1.0,2840.0,2860.0,2830.0,"
       "2845.0,1000.0\n",
       0},
      {"a Japanese site's yearly file: a title line above the header",
       "7203 東証プライム トヨタ自動車(株)\n"
       "日付,始値,高値,安値,終値,出来高,終値調整\n"
       "2024-12-24,2850,2858,2829,2835,19906300,2835\n"
       "2024-12-25,2840,2860,2830,2845,1000,2845\n",
       0},
      {"a Japanese site's table: years of two digits, newest first",
       "日付,始値,高値,安値,終値,前日比,前日比％,売買高(株)\n"
       "24/12/25,2840,2860,2830,2845,+10,+0.35,1000\n"
       "24/12/24,2850,2858,2829,2835,-15,-0.53,19906300\n",
       7203},
      {"a Japanese broker's export",
       "日付,始値,高値,安値,終値,前日比,売買高(株)\n"
       "2024/12/24,2850,2858,2829,2835,-15,19906300\n"
       "2024/12/25,2840,2860,2830,2845,+10,1000\n",
       7203},
      {"history()",
       "Date,Open,High,Low,Close,Volume,Dividends,Stock Splits\n"
       "2024-12-24 00:00:00+09:00,2850.0,2858.0,2829.0,2835.0,19906300,0.0,0.0\n"
       "2024-12-25 00:00:00+09:00,2840.0,2860.0,2830.0,2845.0,1000,0.0,0.0\n",
       7203},
      {"investing, English",
       "\"Date\",\"Price\",\"Open\",\"High\",\"Low\",\"Vol.\",\"Change %\"\n"
       "\"12/25/2024\",\"2,845.0\",\"2,840.0\",\"2,860.0\",\"2,830.0\",\"1.00K\",\"0.35%\"\n"
       "\"12/24/2024\",\"2,835.0\",\"2,850.0\",\"2,858.0\",\"2,829.0\",\"19.9063M\",\"-0.53%\"\n",
       7203},
      {"investing, Japanese",
       "\"日付け\",\"終値\",\"始値\",\"高値\",\"安値\",\"出来高\",\"前日比%\"\n"
       "\"2024年12月25日\",\"2,845.0\",\"2,840.0\",\"2,860.0\",\"2,830.0\",\"1.00K\",\"0.35%\"\n"
       "\"2024年12月24日\",\"2,835.0\",\"2,850.0\",\"2,858.0\",\"2,829.0\",\"19.9063M\",\"-0.53%"
       "\"\n",
       7203},
  };
  const std::vector<SeriesBar> expected = {Bar(2850, 2858, 2829, 2835, 19906300),
                                           Bar(2840, 2860, 2830, 2845, 1000)};
  for (const auto& c : cases) {
    for (const bool cp932 : {false, true}) {
      const std::string bytes = cp932 ? *EncodeCp932(c.csv) : c.csv;
      const Read read = ReadText(bytes, {"x.csv", 0, c.file_code}, 64);
      ASSERT_TRUE(read.result.ok()) << c.what << ": " << read.result.status().message();
      EXPECT_TRUE(read.bad.empty()) << c.what << ": " << read.bad[0].message;
      ASSERT_EQ(read.rows.size(), 1u) << c.what;
      std::vector<PriceRow> rows = read.rows.at(7203);
      ASSERT_EQ(rows.size(), 2u) << c.what;
      if (rows[0].day > rows[1].day) std::swap(rows[0], rows[1]);
      EXPECT_EQ(Yyyymmdd(rows[0].day), 20241224) << c.what;
      EXPECT_EQ(rows[0].bar, expected[0]) << c.what;
      EXPECT_EQ(rows[1].bar, expected[1]) << c.what;
    }
  }
}

// Several tickers side by side, their columns grouped by field (the default) or by ticker; a
// ticker without prices on a day leaves that day out, and a ticker that is not a four-digit
// code is passed over, named.
TEST(ReadPriceFile, TickersSideBySide) {
  const std::string by_field =
      "Price,Close,Close,Close,High,High,High,Low,Low,Low,Open,Open,Open,Volume,Volume,Volume\n"
      "Ticker,6758.T,7203.T,130A.T,6758.T,7203.T,130A.T,6758.T,7203.T,130A.T,6758.T,7203.T,"
      "130A.T,6758.T,7203.T,130A.T\n"
      "Date,,,,,,,,,,,,,,,\n"
      "2024-12-24,3100,2835,500,3150,2858,510,3090,2829,490,3120,2850,495,100,200,300\n"
      "2024-12-25,,2845,501,,2860,511,,2830,491,,2840,496,,1000,301\n";
  const std::string by_ticker =
      "Ticker,7203.T,7203.T,7203.T,7203.T,7203.T,6758.T,6758.T,6758.T,6758.T,6758.T,130A.T,"
      "130A.T,130A.T,130A.T,130A.T\n"
      "Price,Open,High,Low,Close,Volume,Open,High,Low,Close,Volume,Open,High,Low,Close,Volume\n"
      "Date,,,,,,,,,,,,,,,\n"
      "2024-12-24,2850,2858,2829,2835,200,3120,3150,3090,3100,100,495,510,490,500,300\n"
      "2024-12-25,2840,2860,2830,2845,1000,NaN,NaN,NaN,NaN,NaN,496,511,491,501,301\n";
  for (const std::string& csv : {by_field, by_ticker}) {
    const Read read = ReadText(csv, {"wide.csv"}, 100);
    ASSERT_TRUE(read.result.ok()) << read.result.status().message();
    EXPECT_EQ(read.result->header_lines, 3);
    EXPECT_EQ(read.result->tickers, 3);
    EXPECT_TRUE(read.bad.empty());
    ASSERT_EQ(read.rows.size(), 2u);
    ASSERT_EQ(read.rows.at(7203).size(), 2u);
    EXPECT_EQ(read.rows.at(7203)[1].bar, Bar(2840, 2860, 2830, 2845, 1000));
    ASSERT_EQ(read.rows.at(6758).size(), 1u);
    EXPECT_EQ(read.rows.at(6758)[0].bar, Bar(3120, 3150, 3090, 3100, 100));
    int unstorable = 0, without = 0;
    for (const auto& [kind, name] : read.passed) {
      if (kind == PassOver::kRowUnstorableCode) {
        ++unstorable;
        EXPECT_NE(name.find("\"130A.T\" (2 rows)"), std::string::npos) << name;
      }
      without += kind == PassOver::kRowWithoutPrices;
    }
    EXPECT_EQ(unstorable, 1);
    EXPECT_EQ(without, 1);
  }
}

// Dates written NN/NN/YYYY: the order of day and month comes from the first date that tells it,
// however far down, or else from the order under which the dates lie closer together.
TEST(ReadPriceFile, TheOrderOfDayAndMonthFromTheFile) {
  auto first_day = [](const std::string& dates) {
    std::string csv = "Date,Open,High,Low,Close,Volume\n";
    size_t start = 0;
    while (start < dates.size()) {
      const size_t end = dates.find(' ', start);
      csv += dates.substr(start, end - start) + ",1,1,1,1,1\n";
      start = end == std::string::npos ? dates.size() : end + 1;
    }
    const Read read = ReadText(csv, {"d.csv", 0, 7203}, 32);
    EXPECT_TRUE(read.result.ok()) << read.result.status().message();
    return read.rows.count(7203) ? Yyyymmdd(read.rows.at(7203).front().day) : 0;
  };
  EXPECT_EQ(first_day("01/02/2024 01/03/2024 01/13/2024"), 20240102);
  EXPECT_EQ(first_day("01/02/2024 03/02/2024 13/02/2024"), 20240201);
  EXPECT_EQ(first_day("01/02/2024 01/03/2024 01/04/2024"), 20240102);  // a day apart
  EXPECT_EQ(first_day("01/02/2024 02/02/2024 03/02/2024"), 20240201);  // a day apart
  EXPECT_EQ(first_day("05/06/2024"), 20240506);                        // nothing tells: month
  // Two-digit years: year, month and day, unless the dates lie closer together otherwise.
  EXPECT_EQ(first_day("24/12/24 24/12/25 24/12/26"), 20241224);
  EXPECT_EQ(first_day("24/12/26 24/12/25 24/12/24"), 20241226);
  EXPECT_EQ(first_day("23/12/24 24/12/24 27/12/24"), 20241223);
  EXPECT_EQ(first_day("12/23/24 12/24/24"), 20241223);
  EXPECT_EQ(first_day("24/01/05"), 20240105);
}

// Cells that hold no value are empty: a day with no prices is a day without trading; a price day
// with an empty volume has volume 0; a split the files cannot hold is dropped and the row kept.
TEST(ReadPriceFile, EmptyCellsAndSplitsTheFilesCannotHold) {
  const std::string csv =
      "Date,Open,High,Low,Close,Volume,Stock Splits\n"
      "2024-01-04,null,null,null,null,null,\n"
      "2024-01-05,-,-,-,-,-,-\n"
      "2024-01-09,NaN,NaN,NaN,NaN,0,0\n"
      "2024-01-10,10,11,9,10,-,0\n"
      "2024-01-11,10,11,9,10,5,0.0001\n"
      "2024-01-12,10,11,9,10,5,abc\n"
      "2024-01-15,10,11,NaN,10,5,0\n";
  const Read read = ReadText(csv, {"e.csv", 0, 7203});
  ASSERT_TRUE(read.result.ok()) << read.result.status().message();
  ASSERT_EQ(read.rows.at(7203).size(), 3u);
  EXPECT_EQ(read.rows.at(7203)[0].bar, Bar(10, 11, 9, 10, 0));
  EXPECT_EQ(read.rows.at(7203)[1].bar, Bar(10, 11, 9, 10, 5));
  EXPECT_EQ(read.rows.at(7203)[2].bar, Bar(10, 11, 9, 10, 5));
  int without = 0, dropped = 0;
  for (const auto& [kind, name] : read.passed) {
    without += kind == PassOver::kRowWithoutPrices;
    dropped += kind == PassOver::kSplitDropped;
  }
  EXPECT_EQ(without, 3);
  EXPECT_EQ(dropped, 2);
  ASSERT_EQ(read.bad.size(), 1u);
  EXPECT_NE(read.bad[0].message.find("line 8: the low \"NaN\" is empty"), std::string::npos)
      << read.bad[0].message;
}

// A header missing a column is refused, naming the file and at most a few of the names found,
// however long the header is.
TEST(ReadPriceFile, RefusalsListAFewNames) {
  std::string header = "Date,Open,High,Low,Volume";
  for (int k = 0; k < 5000; ++k) header += ",extra" + std::to_string(k);
  const Read read = ReadText(header + "\n2024-01-04,1,1,1,1\n", {"wide.csv", 0, 7203}, 256);
  ASSERT_FALSE(read.result.ok());
  const std::string& message = read.result.status().message();
  EXPECT_NE(message.find("\"wide.csv\" line 1: no column Close in the header"), std::string::npos)
      << message;
  EXPECT_NE(message.find("and 4999 more"), std::string::npos) << message;
  EXPECT_LT(message.size(), 400u) << message;

  const struct {
    std::string csv;
    std::string says;
  } cases[] = {
      {"", "the file is empty"},
      {"Date,Open,High,Low,Close,Volume,Split,AdjustmentFactor\n", "more than one split column"},
      {"Price,Close\nDate,,\n", "second line starting with \"Ticker\""},
      {"Price,Close,Open\nTicker,A,A\nX,,\n", "must start with \"Date\""},
      {"Price,Close,Open\nTicker,7203.T,7203.T\nDate,,\n", "no column High, Low, Volume"},
      {"Price,Close\n", "the file ends inside its header"},
      // A first line naming no column is a title only when a header follows it.
      {"Fecha,Apertura,Maximo,Minimo,Cierre\n2024-01-04,1,1,1,1\n",
       "\"h.csv\" line 1: no column Date, Open, High, Low, Close, Volume"},
      {"7203 トヨタ自動車\n", "\"h.csv\" line 1: no column Date"},
  };
  for (const auto& c : cases) {
    const Read bad = ReadText(c.csv, {"h.csv", 0, 7203});
    ASSERT_FALSE(bad.result.ok()) << c.csv;
    EXPECT_NE(bad.result.status().message().find(c.says), std::string::npos)
        << bad.result.status().message();
  }
}

}  // namespace
}  // namespace korvane
