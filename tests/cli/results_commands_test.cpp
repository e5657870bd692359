// The commands that read results files: show (table, CSV, TSV, JSON, sorted and filtered) and diff
// (entered, left, stayed with the changes), run as a user runs them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/results_export.h"
#include "base/cp932.h"
#include "screening/result_table.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/run_cli.h"
#include "tests/support/separated_text.h"

namespace korvane {
namespace {

using testing::CliResult;
using testing::ReadFile;
using testing::ReadSeparated;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;

// This is the shared results file of the screening market. PrintsAnAlignedTable expects its three
// rows: 1301, 7203 and 8306.
const std::filesystem::path kFixture = korvane::testing::ScreeningMarketResultsFile();

// Results files hold names in CP932, so every name is encoded before it goes into a row. value()
// fails the test if a name has no CP932 form.
std::string Cp932(const std::string& utf8) { return EncodeCp932(utf8).value(); }

// The change symbol is derived from change by ChangeSymbol. The other fields not taken as
// arguments are the same in every row, so the rows differ only where the tests need them to.
ResultRow Row(int code, const std::string& name, float close, float change, double volume,
              float index, float ratio) {
  return {code,  Cp932(name), close,      ChangeSymbol(change), change, 0.5f, volume,
          index, -1.5f,       Cp932("↑"), Cp932("∨"),           ratio,  50.5f};
}

// Rows with names that need quoting in CSV (a results file cannot hold a double quote in a name),
// a tie in the trading index and numbers that compare otherwise as texts than as numbers.
std::vector<ResultRow> Rows() {
  // 1301 and 8306 tie at trading index 43. The closes 80.5 and 510 sort the other way as texts.
  // "A,B C" needs quoting in CSV and the tab in 2001's name needs quoting in TSV. The volume
  // 123456789012.5 is passed as a double.
  return {
      Row(1301, "極洋", 510, 15, 2000, 43, 2),
      Row(7203, "トヨタ自動車", 1005, -5, 9000, 32, 1.7f),
      Row(8306, "三菱ＵＦＪ", 800, 0, 1500, 43, 1.5f),
      Row(9984, "A,B C", 80.5f, 0.5f, 123456789012.5, 9, 10),
      Row(2001, "タブ\tあり", 1500, -0.25f, 0.5, 50, 1.2f),
  };
}

// The fixture writes Rows() as a file dated 20240115 and parses it back into view_. Expectations
// then compare against the file's own texts rather than hand-written strings.
class ResultsCommands : public ::testing::Test {
 protected:
  ResultsCommands() {
    WriteFile(file_, EncodeResultsFile(20240115, Rows()));
    // Parsing fails the test through value() if the file just written cannot be read back.
    view_ = ParseResultsFile(ReadFile(file_), "Zarek8.TXT").value();
  }

  CliResult Run(const std::string& args) { return testing::RunCli(dir_.path(), args); }

  // The rows of the file, filtered and sorted as the test states it.
  std::vector<std::vector<std::string>> Expected(const std::vector<int>& codes) const {
    std::vector<std::vector<std::string>> rows;
    for (const int code : codes) {
      // Rows are looked up by the code in column 1, since column 0 is the running number. Every
      // code passed in must exist in the file, and with repeated codes the first match would be
      // taken.
      const auto found = std::find_if(view_.rows.begin(), view_.rows.end(), [&](const auto& row) {
        return row[1] == std::to_string(code);
      });
      rows.push_back(*found);
    }
    return rows;
  }

  TempDir dir_;
  // dir_ is declared before file_, so it is built first; file_'s initializer uses it.
  std::filesystem::path file_ = dir_ / "Zarek8.TXT";
  ResultsFileView view_;
};

// A filter typed as people in Japan type it keeps the same rows as its plain spelling: full-width
// digits and letters, half-width katakana (in the filter or in the file's names), either letter
// case, in values and in column titles alike.
TEST_F(ResultsCommands, ShowFilterReadsTextAsTypedInJapan) {
  // 1301's name is in full-width katakana, 1332's in half-width katakana and 7203's in full-width
  // Latin letters. Row sets the deviation to -1.5 for every row, so raising 1332 alone to 2.5
  // makes "カイリ>0" keep only that row.
  std::vector<ResultRow> rows = {
      Row(1301, "アイエイ商事", 510, 15, 2000, 70, 2),
      Row(1332, "ｱｲｴｲ電機", 1005, -5, 9000, 80, 1.7f),
      Row(7203, "ＴＯＹＯ精機", 800, 0, 1500, 75, 1.5f),
  };
  rows[1].deviation = 2.5f;
  const std::filesystem::path file = dir_ / "kana.TXT";
  WriteFile(file, EncodeResultsFile(20240115, rows));
  const struct {
    std::string typed, plain;
    std::vector<int> codes;
  } cases[] = {
      {"銘柄名~ｱｲｴｲ", "銘柄名~アイエイ", {1301, 1332}},
      {"銘柄名=ｱｲｴｲ電機", "銘柄名=アイエイ電機", {1332}},
      {"売買指数<７５", "売買指数<75", {1301}},
      {"銘柄コード=１３３２", "銘柄コード=1332", {1332}},
      {"銘柄名~ｔｏｙｏ", "銘柄名~TOYO", {7203}},
      {"ｶｲﾘ>０", "カイリ>0", {1332}},
      {"ＴＯＶＩＮ>50,ＮＡＭＥ~ｔｏ", "tovin>50,name~TO", {7203}},
  };
  // This runs show with the filter and CSV output, then reads the code column of every line after
  // the header, in the order shown.
  const auto codes = [&](const std::string& filter) {
    const CliResult r = Run("show " + ShellQuote(file) + " --format csv --filter " +
                            ShellQuote(std::filesystem::path(filter)));
    EXPECT_EQ(r.exit_code, 0) << filter << ": " << r.err;
    std::vector<int> shown;
    auto lines = ReadSeparated(r.out, ',');
    for (size_t n = 1; n < lines.size(); ++n) shown.push_back(std::stoi(lines[n][1]));
    return shown;
  };
  for (const auto& c : cases) {
    // The typed form and its plain spelling must both give the same codes in the file's order. For
    // example, "ＴＯＶＩＮ>50" holds for every row because Row sets Tovin to 50.5, so only "name~TO"
    // narrows the result to 7203.
    EXPECT_EQ(codes(c.typed), c.codes) << c.typed;
    EXPECT_EQ(codes(c.plain), c.codes) << c.plain;
  }
}

TEST_F(ResultsCommands, ShowCsvAndTsvGiveBackEveryColumn) {
  for (const char* format : {"csv", "tsv"}) {
    for (const bool bom : {false, true}) {
      SCOPED_TRACE(std::string(format) + (bom ? " with BOM" : ""));
      const CliResult r =
          Run("show " + ShellQuote(file_) + " --format " + format + (bom ? " --bom" : ""));
      ASSERT_EQ(r.exit_code, 0) << r.err;
      std::string text = r.out;
      // The BOM is the three UTF-8 bytes EF BB BF, and it is present exactly when --bom is given.
      // It is stripped before the text is split.
      ASSERT_EQ(text.rfind("\xEF\xBB\xBF", 0) == 0, bom);
      if (bom) text.erase(0, 3);
      // The first letter of the format picks the separator: a comma for csv and a tab for tsv.
      const auto lines = ReadSeparated(text, format[0] == 'c' ? ',' : '\t');
      ASSERT_EQ(lines.size(), view_.rows.size() + 1);
      EXPECT_EQ(lines[0], view_.titles);
      // Inside this loop, r is the row index and shadows the CliResult r above.
      for (size_t r = 0; r < view_.rows.size(); ++r) EXPECT_EQ(lines[r + 1], view_.rows[r]);
    }
  }
}

// JSON carries the date and count at the top, and each row as an object keyed by the column
// titles. Text columns must match the file's text. The other columns must be JSON numbers equal to
// that text read as a double, so show may not drop digits.
TEST_F(ResultsCommands, ShowJsonGivesBackEveryColumnWithTypedNumbers) {
  const CliResult r = Run("show " + ShellQuote(file_) + " --format json");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const nlohmann::json shown = nlohmann::json::parse(r.out);
  EXPECT_EQ(shown["date"], view_.screen_date);
  EXPECT_EQ(shown["count"], view_.count);
  const nlohmann::json& rows = shown["rows"];
  ASSERT_EQ(rows.size(), view_.rows.size());
  for (size_t n = 0; n < view_.rows.size(); ++n) {
    for (int k = 0; k < kResultsColumns; ++k) {
      const nlohmann::json& cell = rows[n].at(view_.titles[k]);
      if (IsTextColumn(k)) {
        EXPECT_EQ(cell.get<std::string>(), view_.rows[n][k]);
      } else {
        ASSERT_TRUE(cell.is_number()) << view_.titles[k];
        EXPECT_EQ(cell.get<double>(), std::stod(view_.rows[n][k])) << view_.titles[k];
      }
    }
  }
}

TEST_F(ResultsCommands, ShowSortsAndFiltersInEveryFormat) {
  const struct {
    std::string options;
    std::vector<int> codes;
  } cases[] = {
      // Ties (43) keep the file's order, also descending.
      {"--sort -売買指数", {2001, 1301, 8306, 7203, 9984}},
      {"--sort 9", {9984, 7203, 1301, 8306, 2001}},
      // 80.5 below 510: numbers compare as numbers.
      {"--sort 終値", {9984, 1301, 8306, 7203, 2001}},
      {"--filter '売買指数<40'", {7203, 9984}},
      {"--filter '出来倍>=1.5,売買指数>=40'", {1301, 8306}},
      {"--filter '銘柄名~ufj'", {8306}},
      {"--filter '銘柄名=\"A,B C\"'", {9984}},
      {"--sort -出来高 --filter '前日比②<=0'", {7203, 8306, 2001}},
      {"--filter 銘柄コード=1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    const std::vector<std::vector<std::string>> expected = Expected(c.codes);
    CliResult r = Run("show " + ShellQuote(file_) + " --format csv " + c.options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto lines = ReadSeparated(r.out, ',');
    ASSERT_FALSE(lines.empty());
    // The header is dropped so the rows compare directly with Expected. The ASSERT above makes
    // sure a header line exists even when no row passes.
    lines.erase(lines.begin());
    EXPECT_EQ(lines, expected);

    r = Run("show " + ShellQuote(file_) + " --format json " + c.options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const nlohmann::json rows = nlohmann::json::parse(r.out)["rows"];
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t n = 0; n < expected.size(); ++n) {
      EXPECT_EQ(rows[n].at("銘柄コード").get<int>(), std::stoi(expected[n][1]));
    }

    r = Run("show " + ShellQuote(file_) + " " + c.options);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    size_t at = 0;
    for (const auto& row : expected) {
      // The search starts from the previous match, so the codes must appear in the expected order.
      // The spaces around the code keep it from matching inside a longer number.
      at = r.out.find(" " + row[1] + "  ", at);
      EXPECT_NE(at, std::string::npos) << row[1] << " in\n" << r.out;
    }
  }
}

TEST_F(ResultsCommands, ShowRefusesBadOptionsNamingThem) {
  const struct {
    std::string options;
    std::string message;
  } cases[] = {
      {"--filter '価格<3'", "--filter \"価格<3\": no column \"価格\""},
      {"--filter '売買指数<30,出来倍>x'",
       "--filter \"売買指数<30,出来倍>x\": in \"出来倍>x\": \"x\" "
       "is not a number (出来倍 holds numbers)"},
      {"--sort 価格", "--sort \"価格\": no column \"価格\""},
      {"--bom", "--bom goes with --format csv or tsv"},
      {"--format xml", "--format"},
  };
  for (const auto& c : cases) {
    // Each refusal exits with code 2, names the option with its value, and writes nothing to
    // stdout. --bom without --format falls on the default table, which refuses it.
    const CliResult r = Run("show " + ShellQuote(file_) + " " + c.options);
    EXPECT_EQ(r.exit_code, 2) << c.options;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << c.options;
  }
}

// Each column at its own precision for people: differences and ratios at one decimal.
TEST(ShowCommand, PrintsAnAlignedTable) {
  TempDir dir;
  std::filesystem::copy_file(kFixture, dir / "Zarek8.TXT");
  const std::string expected =
      "検索日付: 2024/01/12\n"
      "合格銘柄数: 3\n"
      "\n"
      "Ｎｏ．  銘柄コード  銘柄名        終値  前日比①  前日比②  前日比③  出来高  売買指数  カイリ "
      " "
      "５移平  ２５移平  出来倍  Tovin\n"
      "     1        1301  極洋           510  △           15.0      3.0    2000        43     1.9 "
      " "
      "∨       ∨            2.0   70.8\n"
      "     2        7203  トヨタ自動車  1005  ▼           -5.0     -0.5    9000        32     0.4 "
      " "
      "↑       ↑            1.7   79.2\n"
      "     3        8306  三菱ＵＦＪ     800  ＝           0.0      0.0    1500        43     0.0 "
      " "
      "＝      ＝           1.5   93.3\n";
  // A file, a directory holding Zarek8.TXT, and the working directory before or after the command.
  for (const std::string& args :
       {"show " + ShellQuote(dir / "Zarek8.TXT"), "show " + ShellQuote(dir.path()),
        "show -C " + ShellQuote(dir.path()), "-C " + ShellQuote(dir.path()) + " show"}) {
    // The file, its directory, -C after the command and -C before it must all print the same
    // table. The expected text pins every space and decimal, so any change in column widths or
    // precision shows up here.
    const CliResult r = testing::RunCli(dir.path(), args);
    EXPECT_EQ(r.exit_code, 0) << args << ": " << r.err;
    // "①" to "③" are narrow (ambiguous width), so the change columns are 7 wide. No screen is
    // recorded beside this file, and the first line says so.
    EXPECT_EQ(r.out,
              "screen: not recorded (no screen recorded beside Zarek8.TXT "
              "(Zarek8.screen.json is missing))\n" +
                  expected)
        << args;
  }
}

// The table's columns chosen by titles, short names and numbers, in the order given; a name that is
// no column is refused with the list.
TEST(ShowCommand, ColumnsChosenByTitleShortNameOrNumber) {
  TempDir dir;
  std::filesystem::copy_file(kFixture, dir / "Zarek8.TXT");
  // A title, a short name and a 1-based number can be mixed, separated by ASCII or full-width
  // commas, and the columns print in the order given. "--sort -code" sorts descending by the short
  // name: 8306, 7203, then 1301.
  CliResult r = testing::RunCli(dir.path(), "show -C " + ShellQuote(dir.path()) +
                                                " --columns 'name,銘柄コード，9' --sort -code");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("\n銘柄名        銘柄コード  売買指数\n"
                       "三菱ＵＦＪ          8306        43\n"
                       "トヨタ自動車        7203        32\n"
                       "極洋                1301        43\n"),
            std::string::npos)
      << r.out;
  const struct {
    const char* args;
    const char* message;
  } refused[] = {
      {"--columns code,price",
       "--columns \"code,price\": no column \"price\"; the columns are "
       "Ｎｏ． (no), 銘柄コード (code),"},
      {"--columns code,", "an empty item"},
      {"--columns code,2", "\"2\" names the column 銘柄コード a second time"},
      {"--columns code --format json", "csv, tsv and json keep all 14"},
  };
  // The refusals cover: a name that is no column, which gets the list with short names; a trailing
  // comma, which makes an empty item; "2", which names 銘柄コード again after "code"; and --columns
  // with json, since csv, tsv and json keep all 14 columns.
  for (const auto& c : refused) {
    r = testing::RunCli(dir.path(), "show -C " + ShellQuote(dir.path()) + " " + c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
}

TEST(ShowCommand, MissingOrMalformedFile) {
  TempDir dir;
  const auto file = dir / "Zarek8.TXT";
  // A missing file exits with code 2 and "file not found".
  CliResult r = testing::RunCli(dir.path(), "show " + ShellQuote(file));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("file not found"), std::string::npos) << r.err;

  std::string text = DecodeCp932(ReadFile(kFixture));
  // The fixture is decoded to UTF-8 so it can be edited by search and then re-encoded. Removing
  // ",93.3" takes the last item off one row, leaving 13 items, and the error names the line.
  text.replace(text.find(",93.3"), 5, "");  // a row one item short
  WriteFile(file, EncodeCp932(text).value());
  r = testing::RunCli(dir.path(), "show " + ShellQuote(file));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("line 6: the row holds 13 items"), std::string::npos) << r.err;

  // A file holding only its first two lines and no rows is refused with code 2 as well.
  WriteFile(file, " 20240112 \r\n 2 \r\n");
  r = testing::RunCli(dir.path(), "show " + ShellQuote(file));
  EXPECT_EQ(r.exit_code, 2);
}

// Yesterday's and today's results: 1301 and 8306 stay, 7203 leaves, 9984 enters; 2001 is listed
// twice yesterday and three times today (a code table may list a code twice).
class DiffCommand : public ::testing::Test {
 protected:
  // 2001 appears twice yesterday and three times today. Repeats are paired in order, so two 2001s
  // stay, and the third enters as row 6 of the new file.
  DiffCommand() {
    std::vector<ResultRow> old_rows = {Row(1301, "極洋", 500, 5, 1000, 40, 2),
                                       Row(2001, "ニップン", 1500, 0, 100, 50, 1.2f),
                                       Row(7203, "トヨタ自動車", 1005, -5, 9000, 32, 1.7f),
                                       Row(8306, "三菱ＵＦＪ", 800.5f, 0, 1500, 43, 1.5f),
                                       Row(2001, "ニップン", 1500, 0, 100, 50, 1.2f)};
    std::vector<ResultRow> new_rows = {Row(1301, "極洋", 510, 15, 2000, 43, 2),
                                       Row(2001, "ニップン", 1490.5f, -9.5f, 100.5, 50, 1.2f),
                                       Row(8306, "三菱ＵＦＪ", 799.7f, -0.8f, 1500, 43, 1.3f),
                                       Row(9984, "ソフトバンクＧ", 80.5f, 0.5f, 0.5, 9, 10),
                                       Row(2001, "ニップン", 1490.5f, -9.5f, 100.5, 50, 1.2f),
                                       Row(2001, "ニップン", 1490.5f, -9.5f, 100.5, 50, 1.2f)};
    std::filesystem::create_directories(dir_ / "history");
    WriteFile(dir_ / "history" / "20240111.TXT", EncodeResultsFile(20240111, old_rows));
    WriteFile(dir_ / "Zarek8.TXT", EncodeResultsFile(20240112, new_rows));
  }

  CliResult Run(const std::string& args) { return testing::RunCli(dir_.path(), args); }

  TempDir dir_;
};

TEST_F(DiffCommand, JsonListsEnteredLeftAndStayedWithExactChanges) {
  const std::string old_file = ShellQuote(dir_ / "history" / "20240111.TXT");
  // The new side is named by its file, by its directory, or left out with -C pointing at the
  // directory.
  for (const std::string& args : {"diff " + old_file + " " + ShellQuote(dir_ / "Zarek8.TXT"),
                                  "diff " + old_file + " " + ShellQuote(dir_.path()),
                                  "diff -C " + ShellQuote(dir_.path()) + " " + old_file}) {
    const CliResult r = Run(args + " --format json");
    ASSERT_EQ(r.exit_code, 0) << args << ": " << r.err;
    const nlohmann::json diff = nlohmann::json::parse(r.out);
    EXPECT_EQ(diff["old"]["date"], 20240111);
    EXPECT_EQ(diff["new"]["count"], 6);
    ASSERT_EQ(diff["entered"].size(), 2u);
    EXPECT_EQ(diff["entered"][0]["銘柄コード"], 9984);
    EXPECT_EQ(diff["entered"][1]["銘柄コード"], 2001);  // the third 2001 of today
    EXPECT_EQ(diff["entered"][1]["Ｎｏ．"], 6);
    ASSERT_EQ(diff["left"].size(), 1u);
    EXPECT_EQ(diff["left"][0]["銘柄コード"], 7203);
    ASSERT_EQ(diff["stayed"].size(), 4u);
    std::vector<int> stayed;
    // Stayed rows follow the new file's order: 1301, 2001, 8306, 2001.
    for (const auto& s : diff["stayed"]) stayed.push_back(s["code"]);
    EXPECT_EQ(stayed, (std::vector<int>{1301, 2001, 8306, 2001}));
    const nlohmann::json& change = diff["stayed"][2]["change"];
    EXPECT_EQ(diff["stayed"][2]["name"], "三菱ＵＦＪ");
    // 799.7 - 800.5 and 1.3 - 1.5 exactly in decimal, not in binary.
    EXPECT_EQ(change["終値"].dump(), "-0.8");
    EXPECT_EQ(change["出来倍"].dump(), "-0.2");
    EXPECT_EQ(change["前日比②"].dump(), "-0.8");
    // The index is 43 on both days, so the change is 0, written without a decimal point.
    EXPECT_EQ(change["売買指数"].dump(), "0");
    // The volume goes from 100 to 100.5, a change of 0.5.
    EXPECT_EQ(diff["stayed"][1]["change"]["出来高"].dump(), "0.5");
    // The close goes from 500 to 510, a change of 10 with no trailing ".0".
    EXPECT_EQ(diff["stayed"][0]["change"]["終値"].dump(), "10");
    EXPECT_EQ(diff["stayed"][2]["old"]["終値"].dump(), "800.5");
    EXPECT_EQ(diff["stayed"][2]["new"]["終値"].dump(), "799.7");
    // The running number and the code are not changes.
    EXPECT_FALSE(change.contains("Ｎｏ．"));
    EXPECT_FALSE(change.contains("銘柄コード"));
  }
}

// A volume ratio written as NaN or an infinity has no change: null in JSON, "n/a" in the table.
TEST_F(DiffCommand, RatiosWithoutDigitsHaveNoChange) {
  // Only the volume ratio differs between the two files: NaN in the old one, infinity in the new
  // one. The close is the same, so its change is 0.
  std::vector<ResultRow> rows = {Row(1301, "極洋", 510, 15, 0, 43, 2)};
  rows[0].volume_ratio = std::numeric_limits<float>::quiet_NaN();
  WriteFile(dir_ / "nan.TXT", EncodeResultsFile(20240112, rows));
  rows[0].volume_ratio = std::numeric_limits<float>::infinity();
  WriteFile(dir_ / "infinity.TXT", EncodeResultsFile(20240113, rows));
  const std::string files = ShellQuote(dir_ / "nan.TXT") + " " + ShellQuote(dir_ / "infinity.TXT");
  CliResult r = Run("diff " + files + " --format json");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const nlohmann::json diff = nlohmann::json::parse(r.out);
  // JSON has no number for infinity, so the new ratio is null as well as its change.
  EXPECT_TRUE(diff["stayed"][0]["change"]["出来倍"].is_null());
  EXPECT_TRUE(diff["stayed"][0]["new"]["出来倍"].is_null());
  EXPECT_EQ(diff["stayed"][0]["change"]["終値"].dump(), "0");
  r = Run("diff " + files);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Infinity (n/a)"), std::string::npos) << r.out;
}

TEST_F(DiffCommand, CsvIsOneTableWithAStatusColumn) {
  // The quoted history folder and "/20240111.TXT" sit next to each other with no space, so the
  // shell joins them into one argument.
  const CliResult r = Run("diff " + ShellQuote(dir_ / "history") + "/20240111.TXT " +
                          ShellQuote(dir_.path()) + " --format csv");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto lines = ReadSeparated(r.out, ',');
  // Each line is the status, the 14 columns of the row, and then 8 Δ columns, from Δ終値 at index 15
  // to ΔTovin at index 22. The code is at index 2 because Ｎｏ． sits at index 1. Entered rows come
  // first, then left rows, then stayed rows.
  ASSERT_EQ(lines.size(), 8u);  // the header, 2 entered, 1 left, 4 stayed
  ASSERT_EQ(lines[0].size(), 1u + 14 + 8);
  EXPECT_EQ(lines[0][0], "status");
  EXPECT_EQ(lines[0][15], "Δ終値");
  EXPECT_EQ(lines[0][22], "ΔTovin");
  const std::vector<std::pair<std::string, std::string>> status_code = {
      {"entered", "9984"}, {"entered", "2001"}, {"left", "7203"},  {"stayed", "1301"},
      {"stayed", "2001"},  {"stayed", "8306"},  {"stayed", "2001"}};
  for (size_t n = 0; n < status_code.size(); ++n) {
    EXPECT_EQ(lines[n + 1][0], status_code[n].first) << n;
    EXPECT_EQ(lines[n + 1][2], status_code[n].second) << n;
  }
  EXPECT_EQ(lines[1][15], "");      // no change for a stock that entered
  EXPECT_EQ(lines[6][4], "799.7");  // the new close
  EXPECT_EQ(lines[6][15], "-0.8");  // and its change
  EXPECT_EQ(lines[3][4], "1005");   // a stock that left shows its old row
}

TEST_F(DiffCommand, TableForPeopleAndUnreadableFiles) {
  // The table gives the old file's date and count of stocks and a count for each section. Stayed
  // values show the new value with its change in brackets, with a plus sign on a rise.
  CliResult r = Run("diff " + ShellQuote(dir_ / "history" / "20240111.TXT") + " " +
                    ShellQuote(dir_ / "Zarek8.TXT"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("(2024/01/11, 5 stocks)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nentered: 2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nleft: 1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nstayed: 4 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("799.7 (-0.8)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("510 (+10)"), std::string::npos) << r.out;

  r = Run("diff " + ShellQuote(dir_ / "missing.TXT") + " " + ShellQuote(dir_ / "Zarek8.TXT"));
  // A missing or malformed file on either side exits with code 2, and the error names that file.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("missing.TXT"), std::string::npos) << r.err;
  WriteFile(dir_ / "bad.TXT", " 20240112 \r\n 1 \r\n");
  r = Run("diff " + ShellQuote(dir_ / "Zarek8.TXT") + " " + ShellQuote(dir_ / "bad.TXT"));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("bad.TXT"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace korvane
