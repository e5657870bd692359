#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/cp932.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/run_cli.h"

namespace korvane {
namespace {

using testing::CliResult;
using testing::MarketFixture;
using testing::ReadFile;
using testing::WriteFile;

CliResult RunCli(const MarketFixture& m, const std::string& args) {
  return testing::RunCli(m.workdir(), args);
}

std::string Dir(const MarketFixture& m) { return "'" + m.workdir().string() + "'"; }

const std::filesystem::path kExpected = korvane::testing::ScreeningMarketResultsFile();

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
  for (const std::string option : {"--bar 299", "--date 20240111", "--date 2024-01-11",
                                   "--date 2024/01/11", "--date 24/01/11", "--date 2024-1-11"}) {
    const CliResult r = RunCli(m, "screen -C " + Dir(m) + " " + option);
    EXPECT_EQ(r.exit_code, 0) << option << ": " << r.err;
    EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT").substr(0, 12), " 20240111 \r\n") << option;
  }
  // A Saturday is not listed: the message names the Friday before and the Monday after.
  CliResult r = RunCli(m, "screen -C " + Dir(m) + " --date 24/01/06");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--date 24/01/06: 20240106 is not a date of the daily calendar; the nearest "
                       "are 20240105 (bar 295) and 20240108 (bar 296)"),
            std::string::npos)
      << r.err;
  for (const std::string bad :
       {"--bar 0", "--bar 301", "--date 2024011", "--date 2024/02/30", "--bar 3 --date 20240111",
        // Eight characters that read as a number far beyond any date.
        "--date 9.9e+100", "--date +2024011"}) {
    r = RunCli(m, "screen -C " + Dir(m) + " " + bad);
    EXPECT_EQ(r.exit_code, 2) << bad;
  }
  r = RunCli(m, "screen -C " + Dir(m) + " --date 2024.01.11");
  EXPECT_NE(r.err.find("write it 20261211, 2026-12-11, 2026/12/11 or 26/12/11"), std::string::npos)
      << r.err;
  // A date is read digit by digit, never as a number to be converted, however large; what the
  // message quotes of it reaches the terminal escaped.
  const std::string previous = ReadFile(m.workdir() / "Zarek8.TXT");
  for (const std::string bad :
       {"9.9e+100", "2.024e+7", "+2024011", "2024011$'\\x1b'", "20240111.0", "-2024011"}) {
    r = RunCli(m, "screen -C " + Dir(m) + " --date=" + bad);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_NE(r.err.find("is not a date"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), previous);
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

TEST(ScreenCommand, FlagsOverTheSettingsItemByItem) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  // The design values with the two criteria of the fixture's settings given as flags.
  CliResult r = RunCli(m, "screen -C " + Dir(m) +
                              " --criterion trading-index=0..50 --criterion volume=5x1.3 "
                              "--universe prime --save-settings");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), ReadFile(kExpected));
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8Env.csv"), testing::ScreeningMarketSettingsFile());
  // The summary names the universe and the ticked criteria.
  EXPECT_NE(r.err.find("in 東証プライム (prime) with 売買指数, 出来高増加: 8 stocks examined of 9 "
                       "listed, 3 passed"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;

  // Over the saved file: the trading index unticked, its bounds kept; the file is not rewritten.
  r = RunCli(m, "screen -C " + Dir(m) + " --no-criterion trading-index --universe 0");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("in 全銘柄 (all) with 出来高増加: 8 stocks examined of 9 listed, 4 passed"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8Env.csv"), testing::ScreeningMarketSettingsFile());

  r = RunCli(m, "screen -C " + Dir(m) + " --no-criterion all");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("with no criterion: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("warning: no criterion is ticked: every stock with enough history passes"),
            std::string::npos)
      << r.err;

  r = RunCli(m, "screen -C " + Dir(m) + " --criterion volume=5x");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  r = RunCli(m, "screen -C " + Dir(m) + " --criterion volume=5y1.3");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--criterion volume=5y1.3: write volume=NxM"), std::string::npos) << r.err;
}

TEST(ScreenCommand, WarnsWhenTheScreeningBarHasTooLittleHistory) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  const struct {
    std::string options;
    std::string warning;  // empty: none
  } cases[] = {
      {"--bar 53 --criterion volume", ""},
      {"--bar 52 --criterion volume",
       "warning: bar 52 has 51 daily bars before it, and the daily history check needs 52"},
      {"--bar 60 --criterion golden-cross=5,75",
       "warning: bar 60 has 59 daily bars before it, and ゴールデンクロス needs 75: no stock can "
       "pass"},
      {"--bar 80 --criterion golden-cross=5,75", ""},
      {"--bar 299 --criterion dead-cross=5,299", "and デッドクロス needs 299"},
      {"--bar 300 --criterion dead-cross=5,299", ""},
  };
  for (const auto& c : cases) {
    const CliResult r = RunCli(m, "screen -C " + Dir(m) + " " + c.options);
    EXPECT_EQ(r.exit_code, 0) << c.options << ": " << r.err;
    if (c.warning.empty()) {
      EXPECT_EQ(r.err.find("before it"), std::string::npos) << c.options << ": " << r.err;
    } else {
      EXPECT_NE(r.err.find(c.warning), std::string::npos) << c.options << ": " << r.err;
    }
  }
}

TEST(ScreenCommand, OutWritesTheSameBytesElsewhereAndKeepHistoryKeepsACopyPerDate) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  WriteFile(m.workdir() / "Zarek8Env.csv", testing::ScreeningMarketSettingsFile());
  WriteFile(m.workdir() / "Zarek8.TXT", "earlier results");
  const auto out = m.workdir() / "elsewhere" / "today.TXT";
  std::filesystem::create_directories(out.parent_path());
  CliResult r =
      RunCli(m, "screen -C " + Dir(m) + " --out " + testing::ShellQuote(out) + " --keep-history");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(out), ReadFile(kExpected));
  EXPECT_EQ(ReadFile(m.workdir() / "history" / "20240112.TXT"), ReadFile(kExpected));
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), "earlier results");
  EXPECT_NE(r.err.find("results written to " + out.string()), std::string::npos) << r.err;

  // Another date adds its own copy; the same date again replaces its copy.
  r = RunCli(m, "screen -C " + Dir(m) + " --bar 299 --keep-history");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string day_before = ReadFile(m.workdir() / "Zarek8.TXT");
  EXPECT_EQ(day_before.substr(0, 12), " 20240111 \r\n");
  EXPECT_EQ(ReadFile(m.workdir() / "history" / "20240111.TXT"), day_before);
  EXPECT_EQ(testing::ListFiles(m.workdir() / "history"), "20240111.TXT\n20240112.TXT\n");

  // --out naming a folder, or a file in a folder that does not exist: refused before screening.
  for (const auto& bad : {m.workdir() / "elsewhere", m.workdir() / "missing" / "x.TXT"}) {
    r = RunCli(m, "screen -C " + Dir(m) + " --out " + testing::ShellQuote(bad));
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_NE(r.err.find("--out " + bad.string()), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(m.workdir() / "missing"));
}

TEST(ScreenCommand, ARunThatFailsBeforeScreeningReplacesNoResultsFile) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  const auto out = m.workdir() / "out.TXT";
  const struct {
    std::string options;
    std::function<void()> prepare;
    std::string message;
  } cases[] = {
      {"--criterion volume=0x1", [] {}, "\"0\" is not a period"},
      {"--universe everything", [] {}, "--universe everything: not a universe"},
      {"--date 20240106", [] {}, "not a date of the daily calendar"},
      {"--settings missing.csv", [] {}, "missing.csv"},
      {"", [&m] { WriteFile(m.workdir() / "Zarek8Env.csv", "1,0\r\n"); }, "Zarek8Env.csv"},
      {"",
       [&m] {
         std::string settings = testing::ScreeningMarketSettingsFile();
         settings.replace(settings.find("\"5\",\"1.3\""), 9, "\"5 days\",\"1.3\"");
         WriteFile(m.workdir() / "Zarek8Env.csv", settings);
       },
       "\"5 days\" is not a number"},
      {"", [&m] { std::filesystem::remove(m.workdir() / "driver"); }, "driver"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(m.workdir() / "Zarek8Env.csv");
    WriteFile(m.workdir() / "driver", "\"data/\"\r\n");
    WriteFile(m.workdir() / "Zarek8.TXT", "earlier results");
    WriteFile(out, "earlier out");
    c.prepare();
    for (const std::string& where : {std::string(), " --out " + testing::ShellQuote(out)}) {
      const CliResult r = RunCli(m, "screen -C " + Dir(m) + " --keep-history " + c.options + where);
      EXPECT_EQ(r.exit_code, 2) << c.options << where;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), "earlier results") << c.options << where;
      EXPECT_EQ(ReadFile(out), "earlier out") << c.options << where;
      EXPECT_FALSE(std::filesystem::exists(m.workdir() / "history")) << c.options << where;
    }
  }
}

}  // namespace
}  // namespace korvane
