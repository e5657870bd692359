// The cells of a results file as a person reads them: each column at its own precision, rounded
// from the decimal text so that no binary noise comes back; the symbol meanings and the column
// descriptions.

#include "analysis/results_display.h"

#include <gtest/gtest.h>

#include <string>

#include "screening/result_table.h"

namespace korvane {
namespace {

// One row of the table below. The name becomes the instance's test name through the lambda at the
// end of the instantiation, so each name must be unique and use only letters, digits and
// underscores. The column is the 0-based results column, and the expected text is compared as a
// string.
struct DisplayCase {
  const char* name;
  int column;
  const char* cell;
  const char* shown;
};

class DisplayCellTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayCellTest, ShowsTheColumnsPrecision) {
  const DisplayCase& c = GetParam();
  // Decimals therefore count: column 5 turns "54" into "54.0", while the price column 3 turns
  // "1145.0" into "1145".
  EXPECT_EQ(DisplayCell(c.column, c.cell), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, DisplayCellTest,
    ::testing::Values(
        // Whole numbers, texts and volumes as written.
        DisplayCase{"running_number", 0, "12", "12"}, DisplayCase{"code", 1, "7203", "7203"},
        DisplayCase{"name", 2, "トヨタ自動車", "トヨタ自動車"},
        DisplayCase{"trading_index", 8, "37", "37"}, DisplayCase{"volume", 7, "1567700", "1567700"},
        DisplayCase{"fractional_volume", 7, "2000.5", "2000.5"},
        DisplayCase{"symbol", 10, "∨", "∨"},
        // Prices at the tick's decimals: whole yen, or tenths.
        DisplayCase{"whole_price", 3, "1145", "1145"},
        DisplayCase{"tenth_price", 3, "896.7", "896.7"},
        DisplayCase{"price_finer_than_a_tick", 3, "16.10001", "16.1"},
        DisplayCase{"price_with_zero_tenths", 3, "1145.0", "1145"},
        // Differences and ratios at one decimal, from the decimal text.
        DisplayCase{"float_noise", 5, "23.09998", "23.1"},
        DisplayCase{"float_noise_up", 5, "15.20001", "15.2"},
        DisplayCase{"whole_difference", 5, "54", "54.0"},
        DisplayCase{"negative_difference", 5, "-5", "-5.0"},
        DisplayCase{"half_away_from_zero", 6, "0.05", "0.1"},
        DisplayCase{"negative_half", 9, "-0.25", "-0.3"},
        DisplayCase{"negative_zero", 9, "-0.04", "0.0"}, DisplayCase{"carry", 12, "9.96", "10.0"},
        DisplayCase{"carry_through_nines", 13, "99.99", "100.0"},
        DisplayCase{"tiny", 5, "0.00001", "0.0"}, DisplayCase{"ratio", 12, "1.3", "1.3"},
        // Cells without digits.
        DisplayCase{"infinite_ratio", 12, "Infinity", "∞"},
        DisplayCase{"negative_infinite", 12, "-Infinity", "-∞"},
        DisplayCase{"no_ratio", 12, "NaN", "－"}, DisplayCase{"not_a_number", 5, "abc", "abc"}),
    [](const ::testing::TestParamInfo<DisplayCase>& info) { return std::string(info.param.name); });

// The rounding works on the digits as written, half away from zero, padding or carrying as needed.
TEST(RoundDecimalTextTest, RoundsTheDigitsThemselves) {
  EXPECT_EQ(RoundDecimalText("1.25", 1), "1.3");
  // Only the first dropped digit decides: a 4 rounds down however many nines follow it.
  EXPECT_EQ(RoundDecimalText("1.24999999", 1), "1.2");
  // A whole number is padded with zeros to the decimals asked for.
  EXPECT_EQ(RoundDecimalText("7", 2), "7.00");
  // Half away from zero holds for negatives too: -0.5 goes to -1, not to 0.
  EXPECT_EQ(RoundDecimalText("-0.5", 0), "-1");
  EXPECT_EQ(RoundDecimalText("0.4", 0), "0");
  // A missing integer part reads as 0, so ".5" rounds up to 1.
  EXPECT_EQ(RoundDecimalText(".5", 0), "1");
  // The carry runs through every nine and adds a digit in front: 999.9 plus 0.1 gives 1000.0.
  EXPECT_EQ(RoundDecimalText("999.95", 1), "1000.0");
}

// Columns 0 to kResultsColumns - 1 each need a description. Indexes outside that range get empty
// text or the text kind instead of failing.
TEST(ResultsColumnTextTest, EveryColumnHasAKindAndADescription) {
  for (int column = 0; column < kResultsColumns; ++column) {
    SCOPED_TRACE(column);
    EXPECT_FALSE(ResultsColumnDescription(column).empty());
  }
  EXPECT_TRUE(ResultsColumnDescription(kResultsColumns).empty());
  EXPECT_EQ(ResultsColumnKindOf(3), ResultsColumnKind::kPrice);
  EXPECT_EQ(ResultsColumnKindOf(-1), ResultsColumnKind::kText);
}

// A symbol's meaning depends on its column: "＝" reads differently in columns 4 and 11. A symbol
// the column does not use, such as "△" in column 11 or "∨" in price column 3, gets empty text.
TEST(ResultsColumnTextTest, SymbolsSayWhatTheyMean) {
  EXPECT_EQ(ResultsSymbolMeaning(4, "△"), "上昇");
  EXPECT_EQ(ResultsSymbolMeaning(4, "＝"), "変わらず");
  EXPECT_EQ(ResultsSymbolMeaning(10, "∨"), "上向きに転じた");
  EXPECT_EQ(ResultsSymbolMeaning(11, "＝"), "横ばい");
  EXPECT_EQ(ResultsSymbolMeaning(11, "△"), "");
  EXPECT_EQ(ResultsSymbolMeaning(3, "∨"), "");
  const std::string legend = ResultsSymbolLegend();
  // The legend must show each of the seven symbols these columns use.
  for (const char* symbol : {"△", "▼", "∨", "∧", "↑", "↓", "＝"}) {
    EXPECT_NE(legend.find(symbol), std::string::npos) << symbol;
  }
}

}  // namespace
}  // namespace korvane
