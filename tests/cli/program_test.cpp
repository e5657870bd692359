// What the program does before any command runs: its version, a word that is not a command, the
// working directory given before the command, and the bash completion made from its options.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/screening/market_fixture.h"
#include "tests/support/run_cli.h"

namespace korvane {
namespace {

using testing::CliResult;
using testing::ReadFile;
using testing::ShellQuote;
using testing::TempDir;

TEST(Program, Version) {
  TempDir dir;
  const CliResult r = testing::RunCli(dir.path(), "--version");
  EXPECT_EQ(r.exit_code, 0);
  // rfind with a start position of 0 can only match at index 0, so it returns 0 exactly when the
  // output begins with the program name and a space. Only the presence of a digit is checked after
  // that, so the version text itself is not pinned.
  EXPECT_EQ(r.out.rfind("korvane-cli ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find_first_of("0123456789"), std::string::npos) << r.out;
}

// Each case must exit with code 2 and have its message somewhere in stderr. Matching with find
// lets the message carry more text around it.
TEST(Program, AWordThatIsNotACommandIsNamedWithTheClosestCommand) {
  TempDir dir;
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"scren", "\"scren\" is not a command; did you mean \"screen\"?"},
      {"-C . shwo", "\"shwo\" is not a command; did you mean \"show\"?"},
      {"explian 7203", "did you mean \"explain\"?"},
      {"dif a b", "did you mean \"diff\"?"},
      {"exp", "did you mean \"explain\"?"},
      {"frobnicate",
       "\"frobnicate\" is not a command\nThe commands: summary, sample-data, import, fetch, "
       "screen"},
  };
  // The cases show that a suggestion still comes after the global -C option and for a bare prefix
  // such as "exp". A word near no command, such as "frobnicate", gets the list of commands instead
  // of a guess. Only the start of that list is pinned, so commands added at its end keep this
  // passing.
  for (const auto& c : cases) {
    const CliResult r = testing::RunCli(dir.path(), c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  // Without any word, CLI11 asks for a command.
  EXPECT_EQ(testing::RunCli(dir.path(), "").exit_code, 2);
}

// A mistyped option or value is named with the nearest one, and the settings file as such.
TEST(Program, MistypedOptionsAndValuesAreNamedWithTheNearestOne) {
  // WriteScreeningMarket fills the fixture's working directory with a market. That lets "screen"
  // and "summary" run to exit code 0 there, which the checks after the loop need.
  testing::MarketFixture m;
  testing::WriteScreeningMarket(m);
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"show --format yaml",
       "--format: \"yaml\" is not a format; the formats are table, csv, tsv, json"},
      {"show --format JSN", "\"JSN\" is not a format (did you mean \"json\"?)"},
      {"screen --univers prime",
       "korvane-cli screen: \"--univers\" is not an option of this command; did you mean "
       "\"--universe\"?"},
      {"explain --jsn 7203", "did you mean \"--json\"?"},
      {"screen -x", "\"-x\" is not an option of this command\n"},
      {"screen --universe prim", "--universe prim: not a universe (did you mean \"prime\"?)"},
      {"explain --criterion trading-indx 7203",
       "--criterion trading-indx: not a criterion (did you mean \"trading-index\"?); the "
       "criteria are"},
      {"screen --criterion volme=5x1.3", "(did you mean \"volume\"?)"},
      {"screen --no-criterion volum", "(did you mean \"volume\"?)"},
      {"screen --settings nope.csv", "--settings: settings file \"nope.csv\": file not found"},
      {"import --prices rwa a.csv --to d",
       "\"rwa\" is not a way to read prices (did you mean "
       "\"raw\"?); the ways are raw, adjusted, auto"},
  };
  for (const auto& c : cases) {
    // The cases cover long options, the values of --format, --universe, --criterion (also with a
    // spec after "="), --no-criterion and --prices. A missing settings file gets "file not found"
    // rather than a suggestion.
    const CliResult r = testing::RunCliIn(m.workdir(), c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
  // A value in another case is taken.
  EXPECT_EQ(testing::RunCliIn(m.workdir(), "screen").exit_code, 0);
  // "CSV" differs from csv only in case, so it is taken. "JSN" above is refused with a suggestion
  // because it differs in letters.
  EXPECT_EQ(testing::RunCliIn(m.workdir(), "show --format CSV").exit_code, 0);
  // Dates as every other command writes them.
  const CliResult r = testing::RunCliIn(m.workdir(), "summary");
  // The fixture's start-up screening date must come out with slashes, the same form the "検索日付"
  // line of show uses.
  EXPECT_NE(r.out.find("screening date at start-up: 2024/01/12 (bar 300)"), std::string::npos)
      << r.out;
}

TEST(Program, WorkingDirectoryBeforeTheCommandAndTheCommandsOwnWins) {
  testing::MarketFixture m;
  testing::WriteScreeningMarket(m);
  TempDir elsewhere;
  // -C before the command sets the working directory for the command, so summary finds the
  // market's calendar.
  CliResult r = testing::RunCli(m.workdir(), "-C " + ShellQuote(m.workdir()) + " summary");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("daily calendar"), std::string::npos) << r.out;
  // The outer -C points at an empty folder, but the command's own -C points at the market and
  // wins. Screen therefore writes Zarek8.TXT in the market's folder. Its first 12 bytes are the
  // date line: a space, 8 digits, a space, then CR LF. The date 20240111 is the bar before bar
  // 300, which summary shows as 2024/01/12.
  r = testing::RunCli(m.workdir(), "-C " + ShellQuote(elsewhere.path()) + " screen -C " +
                                       ShellQuote(m.workdir()) + " --bar 299");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(m.workdir() / "Zarek8.TXT").substr(0, 12), " 20240111 \r\n");
  // With only the outer -C, at a folder holding nothing of the market, screen fails with code 2
  // and an error that mentions "driver".
  r = testing::RunCli(m.workdir(), "-C " + ShellQuote(elsewhere.path()) + " screen");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("driver"), std::string::npos) << r.err;
  // sample-data takes its target folder as its own argument and refuses an outer -C with code 2,
  // rather than ignoring it.
  r = testing::RunCli(m.workdir(), "-C " + ShellQuote(elsewhere.path()) + " sample-data " +
                                       ShellQuote(elsewhere / "x"));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("-C does not apply"), std::string::npos) << r.err;
}

// The completion script is checked four ways: for pieces drawn from the options, for bash syntax,
// for equality with the copy the build leaves beside the program, and by calling its function as
// bash would on a Tab.
TEST(Program, BashCompletionFromTheOptions) {
  TempDir dir;
  const CliResult r = testing::RunCli(dir.path(), "completion bash");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The parts ending in ")" are case labels for commands and for options that take values. The
  // others are option names and the value lists of --criterion, --universe and --format.
  for (const std::string part : {"complete -o filenames -F _korvane_cli korvane-cli", "screen)",
                                 "explain)", "diff)", "backtest)", "--hold", "--keep-history",
                                 "--criterion)", "trading-index", "bollinger-between-1sigma-mid",
                                 "--universe)", "nikkei225", "--format)", "table csv tsv json"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
  // The script is valid bash, and the build writes it beside the program.
  testing::WriteFile(dir / "completion.bash", r.out);
  // bash -n parses the script without running it. On POSIX, std::system returns 0 only when bash
  // exits with status 0.
  EXPECT_EQ(std::system(("bash -n " + ShellQuote(dir / "completion.bash")).c_str()), 0);
  // KORVANE_CLI_PATH is the program's path given at build time. The script the build wrote beside
  // it must equal what the completion command prints now.
  const auto built = std::filesystem::path(KORVANE_CLI_PATH).parent_path() / "korvane-cli.bash";
  EXPECT_EQ(ReadFile(built), r.out);
  // What a Tab completes, in a folder holding Zarek8.TXT: a value of an option, and a file after
  // a flag (which takes no value).
  testing::WriteFile(dir / "Zarek8.TXT", "");
  const struct {
    const char* words;
    const char* offered;
  } cases[] = {
      {"korvane-cli screen --universe ni", "nikkei225\n"},
      {"korvane-cli show --bom Zar", "Zarek8.TXT\n"},
      {"korvane-cli -C . show Zar", "Zarek8.TXT\n"},
      // explain's --json is a flag; backtest's takes a file.
      {"korvane-cli explain --json Zar", "\n"},
      {"korvane-cli backtest --json Zar", "Zarek8.TXT\n"},
      {"korvane-cli import Zar", "Zarek8.TXT\n"},
      {"korvane-cli import a.csv --stocks Zar", "Zarek8.TXT\n"},
      {"korvane-cli sample-data --stocks Zar", "\n"},
      // --criterion refuses "all"; --no-criterion takes it.
      {"korvane-cli screen --criterion al", "\n"},
      {"korvane-cli screen --no-criterion al", "all\n"},
  };
  for (const auto& c : cases) {
    const std::string words = c.words;
    // COMP_CWORD is the index of the word under the cursor. The words are separated by single
    // spaces, so the count of spaces is the index of the last word. For example, "korvane-cli
    // screen --universe ni" has 3 spaces, which gives word 3, "ni".
    const size_t count = std::count(words.begin(), words.end(), ' ');
    const std::string probe = "cd " + ShellQuote(dir.path()) + " && source completion.bash; " +
                              "COMP_WORDS=(" + words + "); COMP_CWORD=" + std::to_string(count) +
                              "; _korvane_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
    // printf '%s\n' with an empty COMPREPLY still prints one newline. That is why the cases that
    // offer nothing expect "\n".
    testing::WriteFile(dir / "probe.bash", probe);
    const std::string out = (dir / "probe.out").string();
    ASSERT_EQ(
        std::system(("bash " + ShellQuote(dir / "probe.bash") + " > " + ShellQuote(out)).c_str()),
        0);
    EXPECT_EQ(ReadFile(out), c.offered) << words;
  }
}

}  // namespace
}  // namespace korvane
