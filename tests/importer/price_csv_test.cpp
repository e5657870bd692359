#include "importer/price_csv.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

TEST(ParseImportDate, AcceptedFormsAndRealDatesOnly) {
  const struct {
    const char* text;
    int yyyymmdd;  // 0: not a date
  } cases[] = {
      {"20240104", 20240104},
      {"2024-01-04", 20240104},
      {"2024/01/04", 20240104},
      {"2024/1/4", 20240104},
      {" 2024-1-04 ", 20240104},
      {"2024-01-04 00:00:00", 20240104},
      {"2024-01-04T09:00:00+09:00", 20240104},
      {"2024-02-29", 20240229},
      {"2023-02-29", 0},
      {"2024-00-10", 0},
      {"2024-01-32", 0},
      {"2024-01/04", 0},
      {"240104", 0},
      {"2024-01-", 0},
      {"", 0},
      {"2024-001-04", 0},
      {"abcdefgh", 0},
  };
  for (const auto& c : cases) {
    const std::optional<int> day = ParseImportDate(c.text);
    if (c.yyyymmdd == 0) {
      EXPECT_FALSE(day.has_value()) << c.text;
    } else {
      ASSERT_TRUE(day.has_value()) << c.text;
      EXPECT_EQ(Yyyymmdd(*day), c.yyyymmdd) << c.text;
    }
  }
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
  } cases[] = {{"7203.csv", 7203, "7203"},    {"7203.T.csv", 7203, "7203"},
               {"7203.JP.CSV", 7203, "7203"}, {"130A.csv", 0, "130A"},
               {"7203.txt", 0, ""},           {"prices.csv", 0, "prices"},
               {"7203.1.csv", 0, "7203"},     {"72030.csv", 0, "72030"}};
  for (const auto& c : cases) {
    std::string text;
    EXPECT_EQ(CodeOfFileName(c.name, &text), c.code) << c.name;
    EXPECT_EQ(text, c.code_text) << c.name;
  }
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
  PriceRows rows;
  int bad = 0;
  PriceFileCallbacks callbacks;
  callbacks.bad_row = [&bad](const BadRow& row) {
    ++bad;
    EXPECT_EQ(row.problem, RowProblem::kDateOutOfOrder);
    EXPECT_EQ(row.line, 7);
    return true;
  };
  auto result = ReadPriceFile(csv, {"p.csv"}, callbacks, rows);
  ASSERT_TRUE(result.ok()) << result.status().message();
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(result->rows, 6);
  EXPECT_EQ(result->stored, 5);
  EXPECT_EQ(result->splits, 1);
  ASSERT_EQ(rows.by_code[1301].size(), 3u);
  EXPECT_EQ(rows.by_code[1301][2].bar.split, 100);
  EXPECT_EQ(rows.by_code[1301][2].line, 6u);
  ASSERT_EQ(rows.by_code[1302].size(), 2u);
  EXPECT_EQ(rows.by_code[1302][1].bar.open, 1000.0f);
  EXPECT_EQ(rows.by_code[1302][1].bar.volume, 2000.0);
}

}  // namespace
}  // namespace korvane
