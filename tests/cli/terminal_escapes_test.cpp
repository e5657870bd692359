// Nothing a file or an argument holds reaches the terminal as it stands: every message and table of
// every command shows control characters (ESC, BEL, NUL, C1), the marks that turn the direction of
// text and bytes that are not UTF-8 as visible escapes, and a long value as its start and length.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/screening/market_fixture.h"
#include "tests/support/run_cli.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::MarketFixture;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// A window title, a bell, a colour, a right-to-left override, a C1 control sequence introducer and
// a byte that is not UTF-8: what an argument can hold.
const std::string kHostile =
    "\x1b]0;PWNED\x07\x1b[31m"
    "\xe2\x80\xae"
    "\xc2\x9b"
    "\xff";
// How the start of it shows.
const std::string kShown = "\\x1B]0;PWNED\\x07\\x1B[31m";
// What a file can hold besides: a NUL.
const std::string kHostileInFile = kHostile + std::string(1, '\0');

// The first thing in `text` that would act on a terminal: a C0 control other than the line break,
// DEL, a C1 control, a direction mark, or a byte that is not UTF-8; empty when there is none.
std::string RawControl(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const auto where = [&](const char* what) {
      return std::string(what) + " at byte " + std::to_string(at) + " of: " + text;
    };
    if (lead < 0x80) {
      if ((lead < 0x20 && lead != '\n') || lead == 0x7F) return where("a control character");
      ++at;
      continue;
    }
    if (lead < 0xC2 || lead > 0xF4 || at + length > text.size()) return where("a stray byte");
    char32_t c = lead & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
      if ((byte(at + k) & 0xC0) != 0x80) return where("a stray byte");
      c = (c << 6) | (byte(at + k) & 0x3F);
    }
    if ((c >= 0x80 && c <= 0x9F)) return where("a C1 control");
    if (c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
        (c >= 0x2066 && c <= 0x2069)) {
      return where("a direction mark");
    }
    at += length;
  }
  return "";
}

// The market of the end-to-end screening, with the INDEX names of 1301 and 8306 turned into
// escape sequences (a colour, a bell, DEL, a window title, a NUL), and its results.
class TerminalEscapes : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    market_ = std::make_unique<MarketFixture>();
    testing::WriteScreeningMarket(*market_);
    WriteFile(market_->workdir() / "Zarek8Env.csv", testing::ScreeningMarketSettingsFile());
    const fs::path index1 = market_->data() / "INDEX1", index8 = market_->data() / "INDEX8";
    std::string bytes = ReadFile(index1);
    bytes.replace(300 * 20 + 4, 16, std::string("\x1b[31m\x07\x7f\x8b\xc9\x97\x6d     ", 16));
    WriteFile(index1, bytes);
    bytes = ReadFile(index8);
    bytes.replace(305 * 20 + 4, 16, std::string("\x8e\x4f\x95\x48\0\x1b]0;x\x07     ", 16));
    WriteFile(index8, bytes);
    const CliResult screened = testing::RunCli(
        market_->workdir(), {"screen", "-C", market_->workdir().string(), "--universe", "all"});
    ASSERT_EQ(screened.exit_code, 0) << screened.err;
  }
  static void TearDownTestSuite() { market_.reset(); }

  static fs::path Work() { return market_->workdir(); }
  static fs::path Results() { return market_->workdir() / "Zarek8.TXT"; }

  // A copy of the market's working directory in `scratch`, to break one file of.
  static fs::path CopyOfMarket(const fs::path& scratch) {
    const fs::path copy = scratch / "work";
    fs::copy(Work(), copy, fs::copy_options::recursive);
    return copy;
  }

  static std::unique_ptr<MarketFixture> market_;
};

std::unique_ptr<MarketFixture> TerminalEscapes::market_;

// A long daily file of one stock over a week, with a header; `extra` rows follow.
std::string PriceCsv(const std::string& header, const std::string& extra = "") {
  return header + "\n" +
         "2024-01-08,1301,100,110,95,105,1000\n"
         "2024-01-09,1301,106,120,104,118,2000\n"
         "2024-01-10,1301,60,62,57,58,5000\n" +
         extra;
}
const std::string kHeader = "Date,Code,Open,High,Low,Close,Volume";

struct Case {
  const char* name;
  // Prepares what the run needs in `scratch` (a fresh folder) and gives its arguments.
  std::function<std::vector<std::string>(const fs::path& scratch)> args;
  int exit_code;
  std::string shown;  // the escaped text the output must hold
  fs::path cwd = {};  // the run's working directory (default: the scratch folder)
};

TEST_F(TerminalEscapes, EveryMessagePathShowsEscapes) {
  const std::string work = Work().string(), results = Results().string();
  const auto in = [](const fs::path& scratch, const std::string& name) {
    return (scratch / name).string();
  };
  const Case cases[] = {
      // Arguments.
      {"screen --universe",
       [&](auto&) {
         return std::vector<std::string>{"screen", "-C", work, "--universe", kHostile};
       },
       2, "--universe " + kShown},
      {"screen --criterion",
       [&](auto&) {
         return std::vector<std::string>{"screen", "-C", work, "--criterion", kHostile};
       },
       2, "--criterion " + kShown},
      {"screen --criterion value",
       [&](auto&) {
         return std::vector<std::string>{"screen", "-C", work, "--criterion", "volume=" + kHostile};
       },
       2, kShown},
      {"screen --no-criterion",
       [&](auto&) {
         return std::vector<std::string>{"screen", "-C", work, "--no-criterion", kHostile};
       },
       2, "--no-criterion " + kShown},
      {"screen --date",
       [&](auto&) {
         return std::vector<std::string>{"screen", "-C", work, "--date", kHostile};
       },
       2, "--date " + kShown},
      {"screen --settings",
       [&](auto& s) {
         return std::vector<std::string>{"screen", "-C", work, "--settings", in(s, kHostile)};
       },
       2, kShown},
      {"screen --out",
       [&](auto& s) {
         return std::vector<std::string>{"screen", "-C", work, "--out", in(s, kHostile + "/x.TXT")};
       },
       2, kShown},
      {"screen --bar (CLI11)",
       [&](auto&) {
         return std::vector<std::string>{"screen", "-C", work, "--bar", kHostile};
       },
       2, kShown},
      {"-C summary",
       [&](auto& s) {
         return std::vector<std::string>{"-C", in(s, kHostile), "summary"};
       },
       2, kShown},
      {"show --filter",
       [&](auto&) {
         return std::vector<std::string>{"show", "--filter", kHostile, results};
       },
       2, "--filter \"" + kShown},
      {"show --sort",
       [&](auto&) {
         return std::vector<std::string>{"show", "--sort", kHostile, results};
       },
       2, "--sort \"" + kShown},
      {"show --format (CLI11)",
       [&](auto&) {
         return std::vector<std::string>{"show", "--format", kHostile, results};
       },
       2, kShown},
      {"show FILE",
       [&](auto& s) {
         return std::vector<std::string>{"show", in(s, kHostile)};
       },
       2, kShown},
      {"diff OLD",
       [&](auto& s) {
         return std::vector<std::string>{"diff", in(s, kHostile), results};
       },
       2, kShown},
      {"explain CODE",
       [&](auto&) {
         return std::vector<std::string>{"explain", "-C", work, kHostile};
       },
       2, "\"" + kShown},
      {"explain --date",
       [&](auto&) {
         return std::vector<std::string>{"explain", "-C", work, "1301", "--date", kHostile};
       },
       2, "--date " + kShown},
      {"backtest --hold",
       [&](auto&) {
         return std::vector<std::string>{"backtest", "-C", work, "--hold", kHostile};
       },
       2, "--hold \"" + kShown},
      {"backtest --from",
       [&](auto&) {
         return std::vector<std::string>{"backtest", "-C", work, "--from", kHostile};
       },
       2, kShown},
      {"backtest --csv",
       [&](auto& s) {
         return std::vector<std::string>{"backtest", "-C", work, "--csv",
                                         in(s, kHostile + "/x.csv")};
       },
       2, kShown},
      {"import SOURCE",
       [&](auto& s) {
         return std::vector<std::string>{"import", in(s, kHostile + ".csv"), "--to", in(s, "out")};
       },
       2, kShown},
      {"sample-data --stocks (CLI11)",
       [&](auto& s) {
         return std::vector<std::string>{"sample-data", "--stocks", kHostile, in(s, "m")};
       },
       2, kShown},
      {"unknown command", [&](auto&) { return std::vector<std::string>{kHostile}; }, 2,
       "\"" + kShown},
      // What files hold.
      {"show: name cells",
       [&](auto&) {
         return std::vector<std::string>{"show", results};
       },
       0, "\\x1B[31m\\x07\\x7F極洋"},
      {"diff: name cells",
       [&](auto&) {
         return std::vector<std::string>{"diff", results, results};
       },
       0, "三菱\\x00\\x1B]0;x\\x07"},
      {"explain: INDEX name",
       [&](auto&) {
         return std::vector<std::string>{"explain", "-C", work, "1301", "8306"};
       },
       0, "\\x1B[31m\\x07\\x7F極洋"},
      {"show: a malformed results file",
       [&](auto& s) {
         WriteFile(s / "Zarek8.TXT", " 20240112 \r\n" + kHostileInFile + "\r\nx\r\n");
         return std::vector<std::string>{"show", in(s, "Zarek8.TXT")};
       },
       2, "\"" + kShown},
      {"screen: my-fund number of the settings",
       [&](auto& s) {
         const fs::path copy = CopyOfMarket(s);
         WriteFile(copy / "Zarek8Env.csv",
                   "1,0,0,0,1,0,0,0,0,0\r\n\"0\",\"50\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\","
                   "\"10\",\"5\",\"25\",\"9\",\"3\",\"3\",\"0\",\"20\"\r\n0,0\r\n0\r\n0\r\n13,\"" +
                       std::string("\x1b]0;PWNED\x07") + "\"\r\n");
         return std::vector<std::string>{"screen", "-C", copy.string()};
       },
       1, "\\x1B]0;PWNED\\x07"},
      {"screen: an item of the settings",
       [&](auto& s) {
         const fs::path copy = CopyOfMarket(s);
         WriteFile(copy / "Zarek8Env.csv", kHostileInFile + ",0,0\r\n");
         return std::vector<std::string>{"screen", "-C", copy.string()};
       },
       2, "\"" + kShown},
      {"summary: a calendar item",
       [&](auto& s) {
         const fs::path copy = CopyOfMarket(s);
         WriteFile(copy / "data" / "date.day", kHostileInFile + "\r\n");
         return std::vector<std::string>{"summary", "-C", copy.string()};
       },
       2, "\"" + kShown},
      {"summary: the data directory of the driver",
       [&](auto& s) {
         WriteFile(s / "driver", "\"" + kHostileInFile + "/\"\r\n");
         return std::vector<std::string>{"summary", "-C", s.string()};
       },
       2, kShown},
      {"import: a date cell, a NUL",
       [&](auto& s) {
         WriteFile(s / "p.csv", PriceCsv(kHeader, kHostileInFile + ",1301,1,1,1,1,1\n2024-01-11" +
                                                      std::string(1, '\0') + ",1301,1,1,1,1,1\n"));
         return std::vector<std::string>{"import", in(s, "p.csv"), "--to", in(s, "out")};
       },
       0, "the date \"" + kShown},
      {"import: header names",
       [&](auto& s) {
         WriteFile(s / "p.csv", PriceCsv("Date,Code,Open,High,Low,Close," + kHostileInFile));
         return std::vector<std::string>{"import", in(s, "p.csv"), "--to", in(s, "out")};
       },
       2, kShown},
      {"import: a source file name",
       [&](auto& s) {
         WriteFile(s / "src" / "1301.csv",
                   "Date,Open,High,Low,Close,Volume\n2024-01-08,100,110,95,105,1000\n");
         WriteFile(s / "src" / (kHostile + ".csv"), "x");
         return std::vector<std::string>{"import", in(s, "src"), "--to", in(s, "out")};
       },
       0, kShown},
      {"import: stock-list cells",
       [&](auto& s) {
         WriteFile(s / "p.csv", PriceCsv(kHeader));
         WriteFile(s / "stocks.csv",
                   "Code,Name,Segment\n1301,極洋,Prime\n" + kHostileInFile + ",x,Prime\n");
         return std::vector<std::string>{"import",     in(s, "p.csv"), "--to",
                                         in(s, "out"), "--stocks",     in(s, "stocks.csv")};
       },
       0, "\"" + kShown},
      {"import --update: an old calendar item",
       [&](auto& s) {
         WriteFile(s / "p.csv", PriceCsv(kHeader));
         testing::RunCli(s, {"import", in(s, "p.csv"), "--to", in(s, "out")});
         WriteFile(s / "out" / "date.day", kHostileInFile + "\r\n");
         WriteFile(s / "q.csv", kHeader + "\n2024-01-11,1301,1,1,1,1,1\n");
         return std::vector<std::string>{"import", in(s, "q.csv"), "--to", in(s, "out"),
                                         "--update"};
       },
       2, "\"" + kShown},
      {"import --driver: an existing driver",
       [&](auto& s) {
         WriteFile(s / "p.csv", PriceCsv(kHeader));
         WriteFile(s / "driver", "\"" + kHostileInFile + "\"\r\n");
         return std::vector<std::string>{"import", in(s, "p.csv"), "--to", in(s, "out"),
                                         "--driver"};
       },
       2, "\"" + kShown},
  };
  for (const Case& c : cases) {
    TempDir scratch;
    const std::vector<std::string> args = c.args(scratch.path());
    const CliResult r = testing::RunCliIn(c.cwd.empty() ? scratch.path() : c.cwd, args);
    const std::string output = r.out + r.err;
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name << "\n" << r.err;
    EXPECT_EQ(RawControl(output), "") << c.name;
    EXPECT_NE(output.find(c.shown), std::string::npos) << c.name << ": " << c.shown << "\n"
                                                       << output;
  }
}

// A value far longer than any real one is shown as its start and its length, never whole.
TEST_F(TerminalEscapes, LongValuesAreShownAsTheirStartAndLength) {
  TempDir scratch;
  // Just below the bound of one argument of exec (128 KiB).
  const std::string long_value(120000, 'x');
  const struct {
    std::vector<std::string> args;
    const char* length;  // how the length shows
  } cases[] = {
      {{"show", "--filter", long_value, Results().string()}, "(120000 bytes)"},
      {{"screen", "-C", Work().string(), "--universe", long_value}, "(120000 bytes)"},
      {{"explain", "-C", Work().string(), long_value}, "(120000 bytes)"},
      // CLI11's own message is cut line by line: the length is that of its line.
      {{"show", "--format", long_value, Results().string()}, " bytes)"},
  };
  for (const auto& c : cases) {
    const CliResult r = testing::RunCli(scratch.path(), c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args[1];
    EXPECT_LT(r.err.size(), 6000u) << c.args[1] << ": " << r.err.substr(0, 300);
    EXPECT_NE(r.err.find(c.length), std::string::npos) << c.args[1] << ": " << r.err.substr(0, 300);
  }
}

// An empty --sort is named as such, not taken for the next argument.
TEST_F(TerminalEscapes, EmptySortIsNamed) {
  TempDir scratch;
  const CliResult r = testing::RunCli(scratch.path(), {"show", "--sort=", Results().string()});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("--sort \"\": no column to sort by"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace korvane
