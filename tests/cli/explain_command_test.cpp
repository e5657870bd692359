// korvane-cli explain on the end-to-end screening market: its JSON read back, its verdicts held
// against the results file that screen writes with the same flags, and its plain text.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "screening/result_table.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/run_cli.h"

namespace korvane {
namespace {

using testing::CliResult;
using testing::MarketFixture;
using testing::ReadFile;
using testing::ShellQuote;
using testing::WriteFile;

// Every code of the market's INDEX files, and a code it does not list.
const char* kCodes = "1001 1301 1332 2001 6758 7203 7974 8306 9984 4502";

class ExplainCommand : public ::testing::Test {
 protected:
  ExplainCommand() {
    testing::WriteScreeningMarket(m_);
    WriteFile(m_.workdir() / "Zarek8Env.csv", testing::ScreeningMarketSettingsFile());
  }

  CliResult Run(const std::string& args) { return testing::RunCli(m_.workdir(), args); }

  nlohmann::json Json(const std::string& args) {
    const CliResult r = Run("explain -C " + ShellQuote(m_.workdir()) + " --json " + args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }

  // The results file of screen with the same options.
  ResultsFileView Screen(const std::string& options) {
    const CliResult r = Run("screen -C " + ShellQuote(m_.workdir()) + " " + options);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return ParseResultsFile(ReadFile(m_.workdir() / "Zarek8.TXT"), "Zarek8.TXT").value();
  }

  MarketFixture m_;
};

TEST_F(ExplainCommand, JsonReadBackStepByStep) {
  const nlohmann::json all = Json("7203 7974 1001 4502");
  ASSERT_TRUE(all.is_array());
  ASSERT_EQ(all.size(), 4u);

  const nlohmann::json& toyota = all[0];
  EXPECT_EQ(toyota["code"], 7203);
  EXPECT_EQ(toyota["name"], "トヨタ自動車");
  EXPECT_EQ(toyota["date"], 20240112);
  EXPECT_EQ(toyota["passed"], true);
  EXPECT_EQ(toyota["reason"], "passed");
  EXPECT_EQ(toyota["record"], 6);
  EXPECT_EQ(toyota["universe"]["name"], "prime");
  const std::vector<std::pair<std::string, std::string>> path = {
      {"週足の日数", "pass"}, {"週足の終値", "pass"}, {"売買指数", "pass"},
      {"日足の日数", "pass"}, {"日足の終値", "pass"}, {"出来高増加", "pass"}};
  ASSERT_EQ(toyota["steps"].size(), path.size());
  for (size_t k = 0; k < path.size(); ++k) {
    EXPECT_EQ(toyota["steps"][k]["criterion"], path[k].first) << k;
    EXPECT_EQ(toyota["steps"][k]["result"], path[k].second) << k;
  }
  const nlohmann::json& index = toyota["steps"][2];
  EXPECT_EQ(index["name"], "trading-index");
  EXPECT_EQ(index["threshold"], "0 to 50");
  EXPECT_EQ(index["values"].size(), 19u);  // the index, nine components, nine scores
  EXPECT_NEAR(index["values"]["trading index"].get<double>(), 32.6, 0.01);
  EXPECT_TRUE(index["values"].contains("Rsi14 score"));
  EXPECT_EQ(index["labels"]["trading index"], "売買指数");
  const nlohmann::json& volume = toyota["steps"][5];
  EXPECT_EQ(volume["values"]["volume ratio"].dump(), "1.730769");  // 9000 over the mean 5200
  EXPECT_EQ(volume["threshold"], "at least 1.3 times the mean of the 5 days before");
  // The results row, as the results file writes it.
  EXPECT_EQ(toyota["row"]["銘柄コード"], 7203);
  EXPECT_EQ(toyota["row"]["前日比③"].dump(), "-0.5");
  EXPECT_EQ(toyota["row"]["出来倍"].dump(), "1.7");
  EXPECT_FALSE(toyota["row"].contains("Ｎｏ．"));

  const nlohmann::json& nintendo = all[1];
  EXPECT_EQ(nintendo["passed"], false);
  EXPECT_EQ(nintendo["steps"][2]["result"], "fail");
  EXPECT_EQ(nintendo["steps"][5]["result"], "not reached");
  EXPECT_EQ(
      nintendo["reason"].get<std::string>().rfind("not passed: 売買指数 failed: trading index "
                                                  "54.8",
                                                  0),
      0u)
      << nintendo["reason"];
  EXPECT_FALSE(nintendo.contains("row"));

  EXPECT_EQ(all[2]["reason"], "code below 1301 is never screened");
  EXPECT_EQ(all[2]["screened"], false);
  EXPECT_TRUE(all[2]["steps"].empty());

  EXPECT_EQ(all[3]["in_universe"], false);
  EXPECT_EQ(all[3]["passed"], false);
  EXPECT_EQ(all[3]["record"], nullptr);
  EXPECT_NE(all[3]["reason"].get<std::string>().find("not in the universe 東証プライム (prime)"),
            std::string::npos);
  EXPECT_NE(all[3]["reason"].get<std::string>().find("no series files"), std::string::npos);
  EXPECT_EQ(all[3]["listed"], false);
  EXPECT_TRUE(all[3]["steps"].empty());
}

// Codes typed in full-width digits explain exactly as their ASCII spelling, in text and JSON; a
// full-width letter among them is refused naming the code as typed.
TEST_F(ExplainCommand, ReadsCodesAsTypedInJapan) {
  const struct {
    std::string typed, plain;
  } cases[] = {
      {"１３０１", "1301"},
      {"７２０３ １３３２", "7203 1332"},
      {"8３０6", "8306"},
  };
  const std::string explain = "explain -C " + ShellQuote(m_.workdir()) + " ";
  for (const auto& c : cases) {
    for (const std::string format : {"", "--json "}) {
      SCOPED_TRACE(format + c.typed);
      const CliResult typed = Run(explain + format + c.typed);
      const CliResult plain = Run(explain + format + c.plain);
      EXPECT_EQ(typed.exit_code, 0) << typed.err;
      EXPECT_EQ(typed.out, plain.out);
      EXPECT_NE(typed.out.find(c.plain.substr(0, 4)), std::string::npos) << typed.out;
    }
  }
  const CliResult r = Run(explain + "７２Ｏ３");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("\"７２Ｏ３\" is not a stock code"), std::string::npos) << r.err;
}

TEST_F(ExplainCommand, PassesExactlyWhenScreenListsTheStockWithTheSameFlags) {
  for (const std::string options :
       {"", "--no-criterion all", "--no-criterion trading-index --universe all",
        "--criterion golden-cross=2,3 --criterion year-high --bar 299",
        "--criterion price-cross=5:up --criterion dip-check=9,3,3:0..100:gc --date 2024-01-11"}) {
    SCOPED_TRACE(options);
    const ResultsFileView results = Screen(options);
    std::set<int> listed;
    for (const auto& row : results.rows) listed.insert(std::stoi(row[1]));
    const nlohmann::json all = Json(std::string(kCodes) + " " + options);
    std::set<int> passed;
    for (const auto& x : all) {
      EXPECT_EQ(x["date"], results.screen_date);
      if (x["passed"].get<bool>()) passed.insert(x["code"].get<int>());
    }
    EXPECT_EQ(passed, listed);
  }
}

TEST_F(ExplainCommand, PlainTextSaysFirstWhetherAndWhy) {
  CliResult r = Run("explain -C " + ShellQuote(m_.workdir()) + " 7203 1332 9984 1001 4502");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (const std::string line : {
           "7203 トヨタ自動車 on 2024/01/12 (bar 300): passed\n",
           "1332 ニッスイ on 2024/01/12 (bar 300): not passed: weekly history failed: first bar "
           "with a close 260, screening bar 300, bars between 40; needs at least 52 bars\n",
           "9984 ソフトバンクＧ on 2024/01/12 (bar 300): not passed: the data directory has no "
           "series files for it (neither weekly nor daily), so there is nothing to explain; the "
           "stock list names it\n",
           "1001 日経平均 on 2024/01/12 (bar 300): code below 1301 is never screened\n",
           "4502 on 2024/01/12 (bar 300): not in the universe 東証プライム (prime), and the data "
           "directory has no series files for it (neither weekly nor daily), so there is nothing "
           "to explain; the stock list does not name it either\n",
           "  pass         出来高増加: volume ratio 1.730769; threshold: at least 1.3 times the "
           "mean of the 5 days before\n",
           "  results row: 銘柄コード 7203, 銘柄名 トヨタ自動車, 終値 1005,",
       }) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
  }

  // The flags of screen apply: without the trading index, 7974 passes.
  r = Run("explain -C " + ShellQuote(m_.workdir()) + " 7974 --no-criterion trading-index");
  EXPECT_EQ(r.out.rfind("7974 任天堂 on 2024/01/12 (bar 300): passed\n", 0), 0u) << r.out;

  for (const std::string bad : {"72O3", "0", "10000", "7203.5"}) {
    r = Run("explain -C " + ShellQuote(m_.workdir()) + " " + bad);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_NE(r.err.find("\"" + bad + "\" is not a stock code"), std::string::npos) << r.err;
  }
  // A universe that cannot be built: reported, exit status 1, and the codes still explained.
  std::filesystem::remove(m_.data() / "T1Code.Tbl");
  r = Run("explain -C " + ShellQuote(m_.workdir()) + " 7203");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("検索対象の銘柄ファイルがありません。"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("7203 トヨタ自動車 on 2024/01/12 (bar 300): not in the universe"),
            std::string::npos)
      << r.out;

  r = Run("explain -C " + ShellQuote(m_.workdir()) + " 7203 --date 2024/01/06");
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("the nearest are 20240105 (bar 295) and 20240108 (bar 296)"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace korvane
