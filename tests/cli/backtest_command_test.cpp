// `korvane-cli backtest`: its hits are the rows `screen --bar` writes for the same settings, its
// CSV and JSON files hold what the summary counts, bad options stop it before it screens, and a
// file it cannot write is left as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "screening/result_table.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/generated_market.h"
#include "tests/support/run_cli.h"
#include "tests/support/separated_text.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::MarketFixture;
using testing::ReadFile;
using testing::ShellQuote;
using testing::WriteFile;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The hits of the CSV, "code close" per row, by date.
std::map<std::string, std::vector<std::string>> HitsByDate(const std::string& csv) {
  std::map<std::string, std::vector<std::string>> hits;
  const auto rows = testing::ReadSeparated(csv, ',');
  for (size_t k = 1; k < rows.size(); ++k) {
    if (rows[k].size() < 4) continue;
    hits[rows[k][0]].push_back(rows[k][1] + " " + rows[k][3]);
  }
  return hits;
}

// The settings given as flags in both commands; each backtest's hits on a few dates against the
// rows `screen --bar` writes on them.
TEST(BacktestCommand, HitsAreTheRowsScreenWrites) {
  const testing::GeneratedMarket market;
  const fs::path work = market.workdir();
  const std::string demo =
      ShellQuote(fs::path(KORVANE_SOURCE_DIR) / "docs/demo-settings/Zarek8Env.csv");
  const std::vector<std::string> settings = {
      "--settings " + demo + " --universe all",
      "--universe all --criterion trading-index=0..60",
      "--universe all --criterion volume=5x0.9 --criterion tovin=0..80",
  };
  size_t hits = 0;
  for (const std::string& flags : settings) {
    SCOPED_TRACE(flags);
    const CliResult r = testing::RunCliIn(
        work, "backtest " + flags + " --from 240 --to 300 --csv hits.csv --hold 1,5,20");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto by_date = HitsByDate(ReadFile(work / "hits.csv"));
    for (const int bar : {240, 263, 288, 300}) {
      SCOPED_TRACE("bar " + std::to_string(bar));
      const CliResult s = testing::RunCliIn(
          work, "screen " + flags + " --bar " + std::to_string(bar) + " --out rows.TXT");
      ASSERT_EQ(s.exit_code, 0) << s.err;
      auto view = ParseResultsFile(ReadFile(work / "rows.TXT"), "rows.TXT");
      ASSERT_TRUE(view.ok()) << view.status().message();
      std::vector<std::string> rows;
      for (const auto& row : view->rows) rows.push_back(row[1] + " " + row[3]);
      const auto found = by_date.find(std::to_string(view->screen_date));
      EXPECT_EQ(found == by_date.end() ? std::vector<std::string>{} : found->second, rows);
      hits += rows.size();
    }
  }
  EXPECT_GE(hits, 50u);
}

class BacktestFiles : public ::testing::Test {
 protected:
  BacktestFiles() {
    testing::WriteScreeningMarket(m_);
    WriteFile(m_.workdir() / "Zarek8Env.csv", testing::ScreeningMarketSettingsFile());
  }
  CliResult Run(const std::string& args) {
    return testing::RunCli(scratch_.path(), "backtest -C " + ShellQuote(m_.workdir()) + " " + args);
  }
  fs::path Out(const std::string& name) const { return out_.path() / name; }

  MarketFixture m_;
  testing::TempDir out_, scratch_;
};

// Every stock with enough history passes without criteria, so each date lists the same stocks: the
// returns run out at the end of the series, one holding period after another.
TEST_F(BacktestFiles, CsvHoldsOneLinePerHitWithEmptyReturnsAtTheEnd) {
  const CliResult r = Run("--no-criterion all --from 2024-01-08 --to 300 --hold 1,3 --csv " +
                          ShellQuote(Out("h.csv")));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string csv = ReadFile(Out("h.csv"));
  EXPECT_TRUE(csv.starts_with("date,code,name,close,ret_1,ret_3\r\n")) << csv;
  EXPECT_TRUE(csv.ends_with("\r\n"));
  // 1301 closes at 500 through bar 298, 495 on bar 299 and 510 on bar 300; 7203's closes before
  // its split of one into two count half.
  for (const std::string line : {
           "\r\n20240108,1301,極洋,500,0,-0.01\r\n",
           "\r\n20240111,1301,極洋,495,0.0303030303030303,\r\n",
           "\r\n20240112,1301,極洋,510,,\r\n",
           "\r\n20240110,7203,トヨタ自動車,1000,0.01,\r\n",
           "\r\n20240112,8306,三菱ＵＦＪ,800,,\r\n",
       }) {
    EXPECT_TRUE(Contains(csv, line)) << line << csv;
  }
  const auto rows = testing::ReadSeparated(csv, ',');
  ASSERT_GT(rows.size(), 5u);
  EXPECT_TRUE(
      Contains(r.out, "  dates screened  5, 2024/01/08 to 2024/01/12 (daily bars 296 to 300)"))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "  hits            " + std::to_string(rows.size() - 1) + ";"))
      << r.out;
  EXPECT_TRUE(Contains(r.err, "warning: no criterion is ticked")) << r.err;

  // The +1 sigma criterion without either of its tests passes every stock on every date too.
  const CliResult band = Run("--no-criterion all --criterion bollinger-1sigma --from 299");
  ASSERT_EQ(band.exit_code, 0) << band.err;
  EXPECT_TRUE(Contains(band.err,
                       "warning: ボリンジャーバンド[＋１シグマ]を陰線で is ticked without "
                       "either of its tests"))
      << band.err;
  EXPECT_FALSE(Contains(band.err, "no criterion is ticked")) << band.err;
}

TEST_F(BacktestFiles, JsonHoldsTheSummaryAndTheHits) {
  const CliResult r = Run("--from 290 --hold 1,3 --json " + ShellQuote(Out("b.json")));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const auto j =
      nlohmann::json::parse(ReadFile(Out("b.json")), nullptr, /*allow_exceptions=*/false);
  ASSERT_FALSE(j.is_discarded()) << ReadFile(Out("b.json"));
  EXPECT_EQ(j["holds"], nlohmann::json::parse("[1, 3]"));
  EXPECT_EQ(j["summary"]["dates"], 11);
  EXPECT_EQ(j["summary"]["first_date"], 20231229);
  EXPECT_EQ(j["summary"]["hits"], 3);
  EXPECT_EQ(j["summary"]["holds"][1]["hold"], 3);
  EXPECT_EQ(j["summary"]["holds"][0]["reference"]["count"], 10);
  EXPECT_EQ(j["summary"]["holds"][0]["reference"]["mean"], 0.0);
  EXPECT_EQ(j["dates"].size(), 11u);
  ASSERT_EQ(j["hits"].size(), 3u);
  EXPECT_EQ(j["hits"][0], nlohmann::json::parse(R"({"date": 20240112, "bar": 300, "code": 1301,
      "name": "極洋", "close": 510, "ret_1": null, "ret_3": null})"));
  // The criteria with their numbers, as the screen beside a results file records them; the
  // summary lists them too.
  ASSERT_EQ(j["criteria"].size(), 2u) << j["criteria"].dump();
  EXPECT_EQ(j["criteria"][1], nlohmann::json::parse(R"({"name": "volume", "caption": "出来高増加",
      "parameters": {"N": "5", "M": "1.3"},
      "condition": "at least 1.3 times the mean of the 5 days before",
      "condition_ja": "5日平均の1.3倍以上"})"));
  EXPECT_EQ(j["criteria"][0]["parameters"], nlohmann::json::parse(R"({"LOW": "0", "HIGH": "50"})"));
  EXPECT_TRUE(Contains(r.out,
                       "\n  criteria        売買指数: 0 to 50\n                  出来高増加: "
                       "at least 1.3 times the mean of the 5 days before\n"))
      << r.out;
}

// Each bad value stops the command before it screens, with a message naming the option; nothing is
// written.
TEST_F(BacktestFiles, BadOptionsAreRefused) {
  const struct {
    std::string args, message;
  } cases[] = {
      {"--from 0", "--from: bar 0 lies outside the daily bars 1 to 300"},
      {"--to 301", "--to: bar 301 lies outside the daily bars 1 to 300"},
      {"--from 2024.01.11", "--from: \"2024.01.11\" is not a date; write it 20261211"},
      {"--to 2024011", "--to: \"2024011\" is not a date"},
      {"--from 24/01/06",
       "--from: 20240106 is not a date of the daily calendar; the nearest are "
       "20240105 (bar 295) and 20240108 (bar 296)"},
      {"--from 300 --to 299", "--from bar 300 (2024/01/12) lies after --to bar 299 (2024/01/11)"},
      {"--to 20", "lies before bar 53 ("},
      {"--hold 0", "--hold \"0\": \"0\" is not a holding period"},
      {"--hold 300", "--hold \"300\": \"300\" is not a holding period; write whole numbers"},
      {"--hold 1,,5", "--hold \"1,,5\": an empty item is not a holding period"},
      {"--hold 5,x", "--hold \"5,x\": \"x\" is not a holding period"},
      {"--hold 1,5,1", "--hold \"1,5,1\": 1 is given twice"},
      {"--csv " + ShellQuote(fs::temp_directory_path()), "a directory; name the file to write"},
      {"--json no-such-folder/b.json", "the folder \"no-such-folder\" does not exist"},
  };
  for (const auto& c : cases) {
    const CliResult r = Run(c.args);
    EXPECT_EQ(r.exit_code, 2) << c.args;
    EXPECT_TRUE(Contains(r.err, c.message)) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
  }
  EXPECT_EQ(testing::ListFiles(out_.path()), "");
}

// A file that cannot be written is left as it was, with no temporary file beside it; the other
// file is written whole.
TEST_F(BacktestFiles, AnUnwritableFileLeavesNothingPartial) {
  ASSERT_EQ(::mkfifo(Out("h.csv").c_str(), 0600), 0);
  const CliResult r =
      Run("--csv " + ShellQuote(Out("h.csv")) + " --json " + ShellQuote(Out("b.json")));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.err, "--csv: ")) << r.err;
  EXPECT_TRUE(Contains(r.err, "h.csv")) << r.err;
  EXPECT_TRUE(fs::is_fifo(Out("h.csv")));
  EXPECT_FALSE(nlohmann::json::parse(ReadFile(Out("b.json")), nullptr, false).is_discarded());
  for (const auto& entry : fs::directory_iterator(out_.path())) {
    EXPECT_FALSE(Contains(entry.path().filename().string(), ".tmp-")) << entry.path();
  }
}

}  // namespace
}  // namespace korvane
