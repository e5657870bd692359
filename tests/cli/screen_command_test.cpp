#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/cp932.h"
#include "tests/screening/market_fixture.h"

namespace korvane {
namespace {

using testing::MarketFixture;
using testing::ReadFile;
using testing::WriteFile;

struct CliResult {
  int exit_code = -1;
  std::string out, err;
};

// Runs korvane-cli with `args` (already quoted for the shell), stdout and stderr captured.
CliResult RunCli(const MarketFixture& m, const std::string& args) {
  const auto out = m.workdir() / "cli.out";
  const auto err = m.workdir() / "cli.err";
  const std::string command = std::string("'") + KORVANE_CLI_PATH + "' " + args + " >'" +
                              out.string() + "' 2>'" + err.string() + "' </dev/null";
  const int status = std::system(command.c_str());
  CliResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

std::string Dir(const MarketFixture& m) { return "'" + m.workdir().string() + "'"; }

const std::filesystem::path kExpected = std::filesystem::path(KORVANE_SOURCE_DIR) /
                                        "tests/screening/fixtures/screening_market_Zarek8.TXT";

TEST(ScreenCommand, ScreensWithTheWorkingDirectorysSettings) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  WriteFile(m.workdir() / "Zarek8Env.csv", testing::ScreeningMarketSettingsFile());
  const CliResult r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), ReadFile(kExpected));
  EXPECT_NE(r.err.find("8 stocks examined of 9 listed, 3 passed"), std::string::npos) << r.err;
  // The settings file is left as it was.
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8Env.csv"), testing::ScreeningMarketSettingsFile());
}

TEST(ScreenCommand, SettingsFileOptionAndSaving) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  WriteFile(m.workdir() / "mine.csv", testing::ScreeningMarketSettingsFile());
  CliResult r = RunCli(
      m, "screen -C " + Dir(m) + " --settings '" + (m.workdir() / "mine.csv").string() + "'");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), ReadFile(kExpected));
  EXPECT_FALSE(std::filesystem::exists(m.workdir() / "Zarek8Env.csv"));

  r = RunCli(m, "screen -C " + Dir(m) + " --settings '" + (m.workdir() / "mine.csv").string() +
                    "' --save-settings");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8Env.csv"), testing::ScreeningMarketSettingsFile());
}

TEST(ScreenCommand, DesignValuesWithoutASettingsFile) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  const CliResult r = RunCli(m, "screen -C " + Dir(m) + " --save-settings");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // No criterion ticked: every stock with enough history is listed.
  EXPECT_NE(DecodeCp932(ReadFile(m.workdir() / "Zarek8.TXT")).find("\r\n 5 \r\n"),
            std::string::npos);
  EXPECT_EQ(
      ReadFile(m.workdir() / "Zarek8Env.csv"),
      "0,0,0,0,0,0,0,0,0,0\r\n"
      "\"0\",\"30\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\",\"10\",\"5\",\"25\",\"9\",\"3\",\"3\","
      "\"0\",\"20\"\r\n0,0\r\n0\r\n0\r\n2,\"\"\r\n");
}

TEST(ScreenCommand, BarAndDateChooseTheScreeningBar) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  // Bar 299 is Thursday 11 January 2024.
  for (const std::string option : {"--bar 299", "--date 20240111"}) {
    const CliResult r = RunCli(m, "screen -C " + Dir(m) + " " + option);
    EXPECT_EQ(r.exit_code, 0) << option << ": " << r.err;
    EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT").substr(0, 12), " 20240111 \r\n") << option;
  }
  // A Saturday is not listed: the message names the Friday before and the Monday after.
  CliResult r = RunCli(m, "screen -C " + Dir(m) + " --date 20240106");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("20240105 (bar 295) and 20240108 (bar 296)"), std::string::npos) << r.err;
  for (const std::string bad : {"--bar 0", "--bar 301", "--date 2024011", "--bar 3 --date 20240111",
                                // Eight characters that read as a number far beyond any date (the
                                // sanitizer build found its conversion to a date overflowing).
                                "--date 9.9e+100", "--date +2024011"}) {
    r = RunCli(m, "screen -C " + Dir(m) + " " + bad);
    EXPECT_EQ(r.exit_code, 2) << bad;
  }
}

TEST(ScreenCommand, UnreadableInputs) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  WriteFile(m.workdir() / "Zarek8Env.csv", "1,0,0,0,0,0,0,0,0,0\r\n\"abc\",\"30\"\r\n");
  CliResult r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("Zarek8Env.csv"), std::string::npos) << r.err;

  std::string settings = testing::ScreeningMarketSettingsFile();
  settings.replace(settings.find("\"5\",\"1.3\""), 9, "\"5 days\",\"1.3\"");
  WriteFile(m.workdir() / "Zarek8Env.csv", settings);
  r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("\"出来高増加\" box 1: \"5 days\" is not a number"), std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(m.workdir() / "Zarek8.TXT"));

  std::filesystem::remove(m.data() / "date.day");
  r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("date.day"), std::string::npos) << r.err;

  std::filesystem::remove(m.workdir() / "driver");
  r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("driver"), std::string::npos) << r.err;
}

TEST(ScreenCommand, UniverseFailureReportedAndResultsWritten) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  std::filesystem::remove(m.data() / "T1Code.Tbl");
  const CliResult r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("エラー番号　 53"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("検索対象の銘柄ファイルがありません。"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT").substr(0, 17), " 20240112 \r\n 0 \r\n");
}

TEST(ShowCommand, PrintsAnAlignedTable) {
  MarketFixture m;
  std::filesystem::copy_file(kExpected, m.workdir() / "Zarek8.TXT");
  const CliResult r = RunCli(m, "show '" + (m.workdir() / "Zarek8.TXT").string() + "'");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string expected =
      "検索日付: 2024/01/12\n"
      "合格銘柄数: 3\n"
      "\n"
      "Ｎｏ．  銘柄コード  銘柄名        終値  前日比①  前日比②  前日比③  出来高  売買指数  カイリ "
      " "
      "５移平  ２５移平  出来倍  Tovin\n"
      "     1        1301  極洋           510  △             15        3    2000        43     1.9 "
      " "
      "∨       ∨              2   70.8\n"
      "     2        7203  トヨタ自動車  1005  ▼             -5     -0.5    9000        32     0.4 "
      " "
      "↑       ↑            1.7   79.2\n"
      "     3        8306  三菱ＵＦＪ     800  ＝             0        0    1500        43       0 "
      " "
      "＝      ＝           1.5   93.3\n";
  // "①" to "③" are narrow (ambiguous width), so the change columns are 7 wide.
  EXPECT_EQ(r.out, expected);
}

TEST(ShowCommand, MissingOrMalformedFile) {
  MarketFixture m;
  CliResult r = RunCli(m, "show '" + (m.workdir() / "Zarek8.TXT").string() + "'");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("file not found"), std::string::npos) << r.err;

  std::string file = DecodeCp932(ReadFile(kExpected));
  file.replace(file.find(",93.3"), 5, "");  // a row one item short
  WriteFile(m.workdir() / "Zarek8.TXT", EncodeCp932(file).value());
  r = RunCli(m, "show '" + (m.workdir() / "Zarek8.TXT").string() + "'");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("line 6: the row holds 13 items"), std::string::npos) << r.err;

  WriteFile(m.workdir() / "Zarek8.TXT", " 20240112 \r\n 2 \r\n");
  r = RunCli(m, "show '" + (m.workdir() / "Zarek8.TXT").string() + "'");
  EXPECT_EQ(r.exit_code, 2);
}

}  // namespace
}  // namespace korvane
