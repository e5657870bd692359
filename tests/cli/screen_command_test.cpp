/*
 * End-to-end tests of korvane-cli's screen command and of the commands that read what it writes:
 * explain, show, diff, backtest and screens. Each test builds its own MarketFixture, a small
 * market in a temporary working directory, runs the CLI as a subprocess from one command string,
 * and checks the exit code, stderr and the bytes of the files left behind. Those files are the
 * results file Zarek8.TXT, the settings file Zarek8Env.csv, per-date copies under history, the
 * .screen.json sidecars and named screens under screens. Across these tests, exit 0 is a finished
 * run, 1 a run that failed while building its universe, and 2 a run refused before screening.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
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

// Runs the command string through testing::RunCli, with the fixture's working directory as the
// place where the run's output is kept.
CliResult RunCli(const MarketFixture& m, const std::string& args) {
  return testing::RunCli(m.workdir(), args);
}

// The path is wrapped in single quotes so that the command string keeps it as one argument.
std::string Dir(const MarketFixture& m) { return "'" + m.workdir().string() + "'"; }

// The expected results for the fixture market screened with its settings file. Runs that should
// match it are compared byte for byte.
const std::filesystem::path kExpected = korvane::testing::ScreeningMarketResultsFile();

TEST(ScreenCommand, ScreensWithTheWorkingDirectorysSettings) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  WriteFile(m.workdir() / "Zarek8Env.csv", testing::ScreeningMarketSettingsFile());
  // With no --settings, the run reads Zarek8Env.csv from the -C directory.
  const CliResult r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), ReadFile(kExpected));
  // The summary counts listed, examined and passed stocks separately: 9 listed, 8 examined, 3
  // passed with the fixture's settings.
  EXPECT_NE(r.err.find("8 stocks examined of 9 listed, 3 passed"), std::string::npos) << r.err;
  // The settings file is left as it was.
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8Env.csv"), testing::ScreeningMarketSettingsFile());
}

TEST(ScreenCommand, SettingsFileOptionAndSaving) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  WriteFile(m.workdir() / "mine.csv", testing::ScreeningMarketSettingsFile());
  // --settings reads another file in place of Zarek8Env.csv.
  CliResult r = RunCli(
      m, "screen -C " + Dir(m) + " --settings '" + (m.workdir() / "mine.csv").string() + "'");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), ReadFile(kExpected));
  // Without --save-settings, the settings used are not written to Zarek8Env.csv.
  EXPECT_FALSE(std::filesystem::exists(m.workdir() / "Zarek8Env.csv"));

  // The same run with --save-settings writes the settings it used, byte for byte as read.
  r = RunCli(m, "screen -C " + Dir(m) + " --settings '" + (m.workdir() / "mine.csv").string() +
                    "' --save-settings");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8Env.csv"), testing::ScreeningMarketSettingsFile());
}

TEST(ScreenCommand, DesignValuesWithoutASettingsFile) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  // There is no settings file here, so the design values apply, and --save-settings writes them
  // out.
  const CliResult r = RunCli(m, "screen -C " + Dir(m) + " --save-settings");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // No criterion ticked: every stock with enough history is listed.
  EXPECT_NE(DecodeCp932(ReadFile(m.workdir() / "Zarek8.TXT")).find("\r\n 5 \r\n"),
            std::string::npos);
  // The saved design values use CRLF lines. The first line is ten tick flags, all zero. In the
  // fixture's settings, ticking two criteria makes it 1,0,0,0,1,0,0,0,0,0, as the sidecar test
  // shows.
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
    // Each spelling of the same date must pick the same bar as --bar 299.
    const CliResult r = RunCli(m, "screen -C " + Dir(m) + " " + option);
    EXPECT_EQ(r.exit_code, 0) << option << ": " << r.err;
    // The results file opens with the screening date line, which is 12 bytes long.
    EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT").substr(0, 12), " 20240111 \r\n") << option;
  }
  // A Saturday is not listed: the message names the Friday before and the Monday after.
  CliResult r = RunCli(m, "screen -C " + Dir(m) + " --date 24/01/06");
  // An unlisted date is refused with exit 2. The message offers the listed neighbours and their
  // bar numbers.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--date 24/01/06: 20240106 is not a date of the daily calendar; the nearest "
                       "are 20240105 (bar 295) and 20240108 (bar 296)"),
            std::string::npos)
      << r.err;
  // Bars run from 1 to 300, so 0 and 301 are out of range. Seven digits are too short, 2024/02/30
  // is not a real date, and --bar with --date together is refused.
  for (const std::string bad :
       {"--bar 0", "--bar 301", "--date 2024011", "--date 2024/02/30", "--bar 3 --date 20240111",
        // Eight characters that read as a number far beyond any date.
        "--date 9.9e+100", "--date +2024011"}) {
    r = RunCli(m, "screen -C " + Dir(m) + " " + bad);
    EXPECT_EQ(r.exit_code, 2) << bad;
  }
  r = RunCli(m, "screen -C " + Dir(m) + " --date 2024.01.11");
  // A dotted date is refused, and the message lists the accepted spellings.
  EXPECT_NE(r.err.find("write it 20261211, 2026-12-11, 2026/12/11 or 26/12/11"), std::string::npos)
      << r.err;
  // A date is read digit by digit, never as a number to be converted, however large; what the
  // message quotes of it reaches the terminal escaped.
  const std::string previous = ReadFile(m.workdir() / "Zarek8.TXT");
  for (const std::string bad :
       {"9.9e+100", "2.024e+7", "+2024011", "2024011$'\\x1b'", "20240111.0", "-2024011"}) {
    // The --date=value form is parsed like --date value.
    r = RunCli(m, "screen -C " + Dir(m) + " --date=" + bad);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_NE(r.err.find("is not a date"), std::string::npos) << r.err;
    // No raw ESC byte from any of these values may reach stderr.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  }
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), previous);
}

TEST(ScreenCommand, UnreadableInputs) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  // A settings file whose second line holds a non-number. The message must name the file.
  WriteFile(m.workdir() / "Zarek8Env.csv", "1,0,0,0,0,0,0,0,0,0\r\n\"abc\",\"30\"\r\n");
  CliResult r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("Zarek8Env.csv"), std::string::npos) << r.err;

  std::string settings = testing::ScreeningMarketSettingsFile();
  // Replaces exactly the 9 characters "5","1.3" so that the first volume box reads "5 days". The
  // message names the caption, the box and the text.
  settings.replace(settings.find("\"5\",\"1.3\""), 9, "\"5 days\",\"1.3\"");
  WriteFile(m.workdir() / "Zarek8Env.csv", settings);
  r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("\"出来高増加\" box 1: \"5 days\" is not a number"), std::string::npos)
      << r.err;
  // The failed run wrote no results file, and none existed before.
  EXPECT_FALSE(std::filesystem::exists(m.workdir() / "Zarek8.TXT"));

  // Without the daily calendar file the run cannot start, and the message names it.
  std::filesystem::remove(m.data() / "date.day");
  r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("date.day"), std::string::npos) << r.err;

  // The driver file in the working directory points at the data folder. Without it the run is
  // refused.
  std::filesystem::remove(m.workdir() / "driver");
  r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("driver"), std::string::npos) << r.err;
}

// A universe build that fails before listing any stock (a missing my-fund list, a missing code
// table) ends the run with nothing written: yesterday's results, the --out file, the history copy
// and the settings stay; exit 1. A build that fails after listing some stocks screens those.
TEST(ScreenCommand, UniverseFailureWithNoStockListedWritesNothing) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  WriteFile(m.workdir() / "Zarek8Env.csv", testing::ScreeningMarketSettingsFile());
  const auto out = m.workdir() / "out.TXT";
  // Each case pairs the options that make the build fail with the file the message must name.
  const struct {
    std::string options;
    std::string named;
  } cases[] = {
      {"--universe myfund:7", "INPTMP7"},
      {"--universe standard", "T2Code.Tbl"},
  };
  for (const auto& c : cases) {
    // Each case runs once with the default results file and once with --out.
    for (const std::string& where : {std::string(), " --out " + testing::ShellQuote(out)}) {
      // The previous files are rewritten before every run so that each run can be checked against
      // known contents.
      WriteFile(m.workdir() / "Zarek8.TXT", "earlier results");
      WriteFile(out, "earlier out");
      std::filesystem::create_directories(m.workdir() / "history");
      WriteFile(m.workdir() / "history" / "20240112.TXT", "earlier copy");
      // --keep-history and --save-settings ask for writes that must all be skipped.
      const CliResult r =
          RunCli(m, "screen -C " + Dir(m) + " --keep-history --save-settings " + c.options + where);
      EXPECT_EQ(r.exit_code, 1) << c.options << where;
      EXPECT_NE(r.err.find("エラー番号　 53"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("nothing written: the universe build listed no stock"),
                std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find(" and the history copies stay as they were; mend"), std::string::npos)
          << r.err;
      EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), "earlier results") << c.options << where;
      EXPECT_EQ(ReadFile(out), "earlier out") << c.options << where;
      EXPECT_EQ(ReadFile(m.workdir() / "history" / "20240112.TXT"), "earlier copy");
      // No new history copy or sidecar appears beside the existing one.
      EXPECT_EQ(testing::ListFiles(m.workdir() / "history"), "20240112.TXT\n");
      EXPECT_EQ(ReadFile(m.workdir() / "Zarek8Env.csv"), testing::ScreeningMarketSettingsFile());
    }
  }

  // Without a history copy the one file is named alone.
  const CliResult alone = RunCli(m, "screen -C " + Dir(m) + " --universe myfund:7");
  EXPECT_EQ(alone.exit_code, 1);
  EXPECT_NE(alone.err.find("Zarek8.TXT stays as it was; mend"), std::string::npos) << alone.err;

  // Failing after two stocks were listed: those two are screened and written, exit 1.
  m.WriteCodeTable("T1Code.Tbl", "1301,7203,abc,8306");
  const CliResult r = RunCli(m, "screen -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_NE(r.err.find("エラー番号　 13"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 listed"), std::string::npos) << r.err;
  EXPECT_NE(ReadFile(m.workdir() / "Zarek8.TXT"), "earlier results");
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
  // With both criteria ticked, the run prints no warning at all.
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;

  // Over the saved file: the trading index unticked, its bounds kept; the file is not rewritten.
  r = RunCli(m, "screen -C " + Dir(m) + " --no-criterion trading-index --universe 0");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("in 全銘柄 (all) with 出来高増加: 8 stocks examined of 9 listed, 4 passed"),
            std::string::npos)
      << r.err;
  // The flags were not saved, because --save-settings was not given.
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8Env.csv"), testing::ScreeningMarketSettingsFile());

  // --no-criterion all unticks everything, which brings a summary and a warning of its own.
  r = RunCli(m, "screen -C " + Dir(m) + " --no-criterion all");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("with no criterion: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("warning: no criterion is ticked: every stock with enough history passes"),
            std::string::npos)
      << r.err;

  // The +1 sigma criterion without either of its tests passes every stock: warned; with a test,
  // not.
  const std::string band_warning =
      "warning: ボリンジャーバンド[＋１シグマ]を陰線で is ticked without either of its tests";
  // The warning concerns the band criterion's own tests. Ticking volume as well still warns, while
  // ticking the band criterion through either test does not.
  for (const auto& [flags, warned] : std::vector<std::pair<std::string, bool>>{
           {"--criterion bollinger-1sigma", true},
           {"--criterion bollinger-1sigma --criterion volume", true},
           {"--criterion bollinger-below-1sigma", false},
           {"--criterion bollinger-between-1sigma-mid", false},
       }) {
    r = RunCli(m, "screen -C " + Dir(m) + " --no-criterion all " + flags);
    EXPECT_EQ(r.exit_code, 0) << flags << "\n" << r.err;
    EXPECT_EQ(r.err.find(band_warning) != std::string::npos, warned) << flags << "\n" << r.err;
    // In every case some criterion is ticked, so the empty-screen warning must not appear.
    EXPECT_EQ(r.err.find("no criterion is ticked"), std::string::npos) << flags << "\n" << r.err;
  }

  // The multiple may be left out after the x. Any other separator is refused with the expected
  // form.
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
  // Bar N has N-1 bars before it. Bar 53 has 52, enough for the daily history check; bar 52 has
  // 51. A cross with a 75-bar or 299-bar period needs that many bars before it.
  for (const auto& c : cases) {
    const CliResult r = RunCli(m, "screen -C " + Dir(m) + " " + c.options);
    EXPECT_EQ(r.exit_code, 0) << c.options << ": " << r.err;
    if (c.warning.empty()) {
      // When no warning is expected, the history warning text must be absent.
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
  // --out writes the results elsewhere, and --keep-history keeps a copy named after the screening
  // date.
  CliResult r =
      RunCli(m, "screen -C " + Dir(m) + " --out " + testing::ShellQuote(out) + " --keep-history");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(out), ReadFile(kExpected));
  EXPECT_EQ(ReadFile(m.workdir() / "history" / "20240112.TXT"), ReadFile(kExpected));
  // With --out, Zarek8.TXT is not written.
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), "earlier results");
  EXPECT_NE(r.err.find("results written to " + out.string()), std::string::npos) << r.err;

  // Another date adds its own copy; the same date again replaces its copy.
  r = RunCli(m, "screen -C " + Dir(m) + " --bar 299 --keep-history");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Without --out, Zarek8.TXT receives the bar-299 results, and history gains a copy for that
  // date.
  const std::string day_before = ReadFile(m.workdir() / "Zarek8.TXT");
  EXPECT_EQ(day_before.substr(0, 12), " 20240111 \r\n");
  EXPECT_EQ(ReadFile(m.workdir() / "history" / "20240111.TXT"), day_before);
  // Every history copy has its .screen.json sidecar beside it.
  EXPECT_EQ(testing::ListFiles(m.workdir() / "history"),
            "20240111.TXT\n20240111.screen.json\n20240112.TXT\n20240112.screen.json\n");

  // --out naming a folder, or a file in a folder that does not exist: refused before screening.
  for (const auto& bad : {m.workdir() / "elsewhere", m.workdir() / "missing" / "x.TXT"}) {
    // An --out that names a folder, or a file in a missing folder, is refused with exit 2.
    r = RunCli(m, "screen -C " + Dir(m) + " --out " + testing::ShellQuote(bad));
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_NE(r.err.find("--out " + bad.string()), std::string::npos) << r.err;
  }
  // Refusing such an --out creates no folder.
  EXPECT_FALSE(std::filesystem::exists(m.workdir() / "missing"));
}

TEST(ScreenCommand, ARunThatFailsBeforeScreeningReplacesNoResultsFile) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  const auto out = m.workdir() / "out.TXT";
  const struct {
    std::string options;
    // Run before each pair of runs to set up the fault. The lambdas capture the fixture by
    // reference.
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
    // These resets undo whatever the previous case changed: its settings file, its removed driver
    // and its results.
    std::filesystem::remove(m.workdir() / "Zarek8Env.csv");
    WriteFile(m.workdir() / "driver", "\"data/\"\r\n");
    WriteFile(m.workdir() / "Zarek8.TXT", "earlier results");
    WriteFile(out, "earlier out");
    c.prepare();
    for (const std::string& where : {std::string(), " --out " + testing::ShellQuote(out)}) {
      // --keep-history is given so that the absence of a history folder shows that nothing was
      // kept.
      const CliResult r = RunCli(m, "screen -C " + Dir(m) + " --keep-history " + c.options + where);
      EXPECT_EQ(r.exit_code, 2) << c.options << where;
      EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
      EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT"), "earlier results") << c.options << where;
      EXPECT_EQ(ReadFile(out), "earlier out") << c.options << where;
      // A refused run never creates the history folder.
      EXPECT_FALSE(std::filesystem::exists(m.workdir() / "history")) << c.options << where;
    }
  }
}

// Every results file screen writes gets the screen beside it; show, explain --results and diff read
// it, and judge a file by its own screen after today's settings have changed. A file without a
// recorded screen says so and falls back to the current settings.
TEST(ScreenCommand, ScreenRecordedBesideEveryResultsFileAndReadBack) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  WriteFile(m.workdir() / "Zarek8Env.csv", testing::ScreeningMarketSettingsFile());
  const auto w = m.workdir();
  const auto out = w / "today.TXT";
  // The first run writes Zarek8.TXT and a history copy. The second writes the same results to
  // today.TXT.
  CliResult r = RunCli(m, "screen -C " + Dir(m) + " --keep-history");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = RunCli(m, "screen -C " + Dir(m) + " --out " + testing::ShellQuote(out));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The results files themselves are as before.
  for (const auto& file : {w / "Zarek8.TXT", w / "history" / "20240112.TXT", out}) {
    EXPECT_EQ(ReadFile(file), ReadFile(kExpected)) << file;
  }
  EXPECT_EQ(testing::ListFiles(w / "history"), "20240112.TXT\n20240112.screen.json\n");
  // Each sidecar takes the results file's stem with .screen.json.
  for (const auto& sidecar : {w / "Zarek8.screen.json", w / "history" / "20240112.screen.json",
                              w / "today.screen.json"}) {
    const nlohmann::json j = nlohmann::json::parse(ReadFile(sidecar));
    EXPECT_EQ(j["date"], 20240112) << sidecar;
    EXPECT_EQ(j["universe"]["name"], "prime");
    ASSERT_EQ(j["criteria"].size(), 2u);
    EXPECT_EQ(j["criteria"][1]["caption"], "出来高増加");
    EXPECT_EQ(j["criteria"][1]["parameters"]["M"], "1.3");
    // The sidecar keeps the raw settings lines. Here the first line is the tick flags, with two
    // criteria ticked.
    EXPECT_EQ(j["settings_lines"][0], "1,0,0,0,1,0,0,0,0,0");
  }

  // Today's settings tick nothing: a history file is still judged by its own screen.
  std::filesystem::remove(w / "Zarek8Env.csv");
  const std::string history = testing::ShellQuote(w / "history" / "20240112.TXT");
  // explain --results judges each code by the screen recorded beside that file.
  r = RunCli(m, "explain -C " + Dir(m) + " --json --results " + history + " 7203 7974");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  nlohmann::json all = nlohmann::json::parse(r.out);
  EXPECT_EQ(all[0]["passed"], true);
  EXPECT_EQ(all[0]["results"]["listed"], true);
  EXPECT_EQ(all[0]["results"]["judged_by"], "screen");
  EXPECT_EQ(all[1]["passed"], false);  // the trading index of the file's screen fails it
  EXPECT_EQ(all[1]["results"]["listed"], false);
  r = RunCli(m, "explain -C " + Dir(m) + " --json 7974");
  // Without --results the current design values apply, and 7974 passes.
  EXPECT_EQ(nlohmann::json::parse(r.out)[0]["passed"], true);  // today's settings pass it
  r = RunCli(m, "explain -C " + Dir(m) + " --results " + history + " 7203");
  // rfind at position 0 checks that the output begins with this text.
  EXPECT_EQ(r.out.rfind("judged by the screen recorded beside " +
                            (w / "history" / "20240112.TXT").string() +
                            ":\nscreen: 東証プライム (prime) on 2024/01/12 (bar 300), korvane ",
                        0),
            0u)
      << r.out;
  EXPECT_NE(r.out.find("  listed in the results, row 2\n"), std::string::npos) << r.out;
  // Criterion flags cannot override a recorded screen, so this is refused with exit 2.
  r = RunCli(m, "explain -C " + Dir(m) + " --results " + history + " --criterion year-high 7203");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("judged by the screen recorded beside it"), std::string::npos) << r.err;

  // show prints the screen above the table, and JSON gives it as "screen".
  r = RunCli(m, "show " + history);
  EXPECT_EQ(r.out.rfind("screen: 東証プライム (prime) on 2024/01/12 (bar 300), korvane ", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("\n  出来高増加: at least 1.3 times the mean of the 5 days before\n"),
            std::string::npos)
      << r.out;
  r = RunCli(m, "show " + history + " --format json");
  nlohmann::json shown = nlohmann::json::parse(r.out);
  EXPECT_EQ(shown["screen"]["universe"]["caption"], "東証プライム");
  // One row for each of the 3 stocks that passed.
  EXPECT_EQ(shown["rows"].size(), 3u);

  // A copy without its sidecar: labelled, and judged by the current settings.
  WriteFile(w / "copy.TXT", ReadFile(kExpected));
  r = RunCli(m, "show " + testing::ShellQuote(w / "copy.TXT") + " --format json");
  shown = nlohmann::json::parse(r.out);
  EXPECT_TRUE(shown["screen"].is_null());
  EXPECT_EQ(shown["screen_note"],
            "no screen recorded beside copy.TXT (copy.screen.json is missing)");
  r = RunCli(
      m, "explain -C " + Dir(m) + " --results " + testing::ShellQuote(w / "copy.TXT") + " 7974");
  EXPECT_EQ(r.out.rfind("judged by the current settings", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("7974 任天堂 on 2024/01/12 (bar 300): passed"), std::string::npos) << r.out;

  // diff says whether the screens differ.
  r = RunCli(m, "screen -C " + Dir(m) + " --no-criterion all --universe all");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // With one file and -C, diff compares against the working directory's results just written. The
  // message lists each difference in the screens.
  r = RunCli(m, "diff " + history + " -C " + Dir(m));
  EXPECT_NE(r.out.find("screens differ:\n  universe 東証プライム (prime) -> 全銘柄 (all)\n  "
                       "売買指数 ticked in the old screen only\n"),
            std::string::npos)
      << r.out;
  // Both files came from the same settings, so their screens compare as the same.
  r = RunCli(m, "diff " + history + " " + testing::ShellQuote(out) + " --format json");
  EXPECT_EQ(nlohmann::json::parse(r.out)["screens"]["same"], true);
  // A side without a sidecar is named, and the screens are not compared.
  r = RunCli(m, "diff " + history + " " + testing::ShellQuote(w / "copy.TXT"));
  EXPECT_NE(r.out.find("screens: not compared: new: no screen recorded beside copy.TXT"),
            std::string::npos)
      << r.out;
}

// --save-screen keeps the settings used under a name, --screen starts from it in screen, explain
// and backtest, and screens lists and removes them.
TEST(ScreenCommand, NamedScreensRoundTrip) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  const auto w = m.workdir();
  const std::string flags = " --criterion trading-index=0..50 --criterion volume=5x1.3";
  // --save-screen writes screens/evening.csv in the same bytes as the saved settings file.
  CliResult r = RunCli(m, "screen -C " + Dir(m) + flags + " --save-screen evening --save-settings");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(w / "Zarek8.TXT"), ReadFile(kExpected));
  // The very bytes of the settings file for the same settings.
  EXPECT_EQ(ReadFile(w / "screens" / "evening.csv"), ReadFile(w / "Zarek8Env.csv"));
  EXPECT_EQ(ReadFile(w / "screens" / "evening.csv"), testing::ScreeningMarketSettingsFile());
  // Both files are removed so that the runs below depend only on the named screen.
  std::filesystem::remove(w / "Zarek8Env.csv");
  std::filesystem::remove(w / "Zarek8.TXT");

  // A run from a named screen can save itself under a new name, and the new file is an exact copy.
  r = RunCli(m, "screen -C " + Dir(m) + " --screen evening --save-screen copy");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(w / "Zarek8.TXT"), ReadFile(kExpected));
  EXPECT_EQ(ReadFile(w / "screens" / "copy.csv"), ReadFile(w / "screens" / "evening.csv"));
  // By the evening screen 7974 fails, as with the fixture's settings.
  r = RunCli(m, "explain -C " + Dir(m) + " --screen evening 7974");
  EXPECT_NE(r.out.find("7974 任天堂 on 2024/01/12 (bar 300): not passed"), std::string::npos)
      << r.out;
  r = RunCli(m, "backtest -C " + Dir(m) + " --screen evening --from 2024-01-11 --to 2024-01-12");
  EXPECT_EQ(r.exit_code, 0) << r.err;

  r = RunCli(m, "screens -C " + Dir(m));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("copy: 東証プライム (prime)\n  売買指数: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("evening: 東証プライム (prime)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  出来高増加: at least 1.3 times the mean of the 5 days before\n"),
            std::string::npos)
      << r.out;
  // -C before or after the name, as with any command.
  for (const std::string& rm :
       {"screens -C " + Dir(m) + " rm copy", "screens rm copy -C " + Dir(m)}) {
    r = RunCli(m, "screen -C " + Dir(m) + " --save-screen copy");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = RunCli(m, rm);
    EXPECT_EQ(r.exit_code, 0) << rm << ": " << r.err;
    EXPECT_EQ(testing::ListFiles(w / "screens"), "evening.csv\n") << rm;
  }

  // Names that are refused, screens that do not exist, and --screen with --settings.
  for (const std::string bad : {"screen --save-screen ../up", "screen --save-screen a/b",
                                "screen --screen nope", "explain 7203 --screen nope",
                                "screens rm nope", "screen --screen evening --settings x.csv"}) {
    // Splits off the command word so that -C can be put right after it.
    const std::string command = bad.substr(0, bad.find(' '));
    r = RunCli(m, command + " -C " + Dir(m) + bad.substr(bad.find(' ')));
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_FALSE(r.err.empty()) << bad;
  }
  // A name with a path separator is refused, so no file lands outside the screens folder.
  EXPECT_FALSE(std::filesystem::exists(w / "up.csv"));
  r = RunCli(m, "screen -C " + Dir(m) + " --screen nope");
  // An unknown screen name is quoted in the refusal.
  EXPECT_NE(r.err.find("--screen nope: no screen named \"nope\""), std::string::npos) << r.err;
}

}  // namespace
}  // namespace korvane
