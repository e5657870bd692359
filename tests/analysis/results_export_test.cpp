// The rows of a results file written as CSV, TSV and JSON read back to the same cells, column by
// column; and the reader refuses a number column that does not hold a number.

#include "analysis/results_export.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/results_query.h"
#include "base/cp932.h"
#include "screening/result_table.h"
#include "tests/support/separated_text.h"

namespace korvane {
namespace {

using testing::ReadSeparated;

// Rows with the shapes the columns take: negative and fractional numbers, a zero, every symbol,
// names with a comma, a quote and a tab, a full-width name and an empty one.
std::vector<ResultRow> Rows() {
  const auto cp932 = [](const std::string& utf8) { return EncodeCp932(utf8).value(); };
  std::vector<ResultRow> rows(4);
  rows[0] = {7203,
             cp932("トヨタ自動車"),
             1005,
             ChangeSymbol(-5),
             -5,
             -0.5f,
             9000,
             32,
             3.2f,
             DirectionSymbol({}, 2),
             DirectionSymbol({}, 2),
             1.7f,
             55.6f};
  rows[1] = {1301,       cp932("A,B \"C\""),
             510,        ChangeSymbol(15),
             15,         3,
             2000.5,     0,
             -12.3f,     cp932("∨"),
             cp932("∧"), 2,
             0.1f};
  rows[2] = {8306,       cp932("三菱\tＵＦＪ"),
             0.1f,       ChangeSymbol(0),
             0,          0,
             1,          100,
             0,          cp932("↑"),
             cp932("↓"), 0,
             100};
  rows[3] = {9999, "",    16.10001f,   ChangeSymbol(1), 0.00001f, 1234.5f, 123456789012.5,
             99,   -0.1f, cp932("＝"), cp932("＝"),     12.3f,    50};
  return rows;
}

ResultsFileView View() {
  auto view = ParseResultsFile(EncodeResultsFile(20240115, Rows()), "Zarek8.TXT");
  EXPECT_TRUE(view.ok()) << view.status().message();
  return *view;
}

TEST(ResultsExport, SeparatedTextRoundTripsEveryColumn) {
  const ResultsFileView view = View();
  for (const char separator : {',', '\t'}) {
    for (const bool bom : {false, true}) {
      SCOPED_TRACE(std::string("separator ") + (separator == ',' ? "comma" : "tab") +
                   (bom ? " with BOM" : ""));
      std::string text = ExportSeparated(view, separator, bom);
      ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0) == 0, bom);
      if (bom) text.erase(0, 3);
      const auto lines = ReadSeparated(text, separator);
      ASSERT_EQ(lines.size(), view.rows.size() + 1);
      EXPECT_EQ(lines[0], view.titles);
      for (size_t r = 0; r < view.rows.size(); ++r) EXPECT_EQ(lines[r + 1], view.rows[r]);
    }
  }
}

TEST(ResultsExport, JsonRoundTripsEveryColumnWithTypedNumbers) {
  const ResultsFileView view = View();
  const nlohmann::json rows = nlohmann::json::parse(ExportJson(view));
  ASSERT_TRUE(rows.is_array());
  ASSERT_EQ(rows.size(), view.rows.size());
  for (size_t r = 0; r < view.rows.size(); ++r) {
    for (size_t k = 0; k < view.titles.size(); ++k) {
      const nlohmann::json& cell = rows[r].at(view.titles[k]);
      if (IsTextColumn(static_cast<int>(k))) {
        ASSERT_TRUE(cell.is_string()) << view.titles[k];
        EXPECT_EQ(cell.get<std::string>(), view.rows[r][k]);
      } else {
        ASSERT_TRUE(cell.is_number()) << view.titles[k];
        EXPECT_EQ(cell.get<double>(), std::stod(view.rows[r][k])) << view.titles[k];
      }
    }
  }
  EXPECT_EQ(ExportJson(ResultsFileView{}), "[]\n");
  // The digits as the results file writes them, never an exponent.
  EXPECT_NE(ExportJson(view).find("\"前日比②\": 0.00001,"), std::string::npos);
}

TEST(ResultsFileReader, NumberColumnsMustHoldNumbers) {
  const std::string file = EncodeResultsFile(20240115, {Rows()[0]});
  for (const char* bad : {"+5", "1e3", ".5", "05", "x", "", "1.", "--1"}) {
    std::string edited = file;
    edited.replace(edited.find(",1005,"), 6, std::string(",") + bad + ",");
    auto view = ParseResultsFile(edited, "Zarek8.TXT");
    ASSERT_FALSE(view.ok()) << bad;
    EXPECT_NE(view.status().message().find("line 4"), std::string::npos);
    EXPECT_NE(view.status().message().find("item 4 (終値)"), std::string::npos);
  }
}

// A volume ratio over a period without volume is written as NaN or an infinity (fuzzing found a row
// the run wrote that the reader refused): the reader takes it back, JSON has null for it, sorting
// puts the infinities at the ends and a filter compares them.
TEST(ResultsFileReader, VolumeRatiosWithoutDigitsReadBack) {
  std::vector<ResultRow> rows(3, Rows()[0]);
  rows[0].volume_ratio = std::numeric_limits<float>::quiet_NaN();
  rows[1].volume_ratio = -std::numeric_limits<float>::infinity();
  rows[2].volume_ratio = std::numeric_limits<float>::infinity();
  const auto view = ParseResultsFile(EncodeResultsFile(20240115, rows), "Zarek8.TXT");
  ASSERT_TRUE(view.ok()) << view.status().message();
  constexpr int kRatio = 12;
  EXPECT_EQ(view->rows[0][kRatio], "NaN");
  EXPECT_EQ(view->rows[1][kRatio], "-Infinity");
  EXPECT_EQ(view->rows[2][kRatio], "Infinity");

  const nlohmann::json json = nlohmann::json::parse(ExportJson(*view));
  for (int r = 0; r < 3; ++r) EXPECT_TRUE(json[r].at(view->titles[kRatio]).is_null()) << r;

  std::vector<std::vector<std::string>> sorted = view->rows;
  SortRows(sorted, RowOrder{kRatio, false});
  EXPECT_EQ(sorted[0][kRatio], "-Infinity");
  EXPECT_EQ(sorted[1][kRatio], "NaN");  // sorts as 0, as any cell without a value
  EXPECT_EQ(sorted[2][kRatio], "Infinity");

  const auto filter = ParseRowFilter(view->titles[kRatio] + ">1000");
  ASSERT_TRUE(filter.ok()) << filter.status().message();
  EXPECT_FALSE(filter->Matches(view->rows[0]));
  EXPECT_FALSE(filter->Matches(view->rows[1]));
  EXPECT_TRUE(filter->Matches(view->rows[2]));
}

}  // namespace
}  // namespace korvane
