#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "marketfiles/calendar_dates.h"
#include "screening/result_table.h"
#include "tests/support/api_stand_in.h"
#include "tests/support/run_cli.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::ApiStandIn;
using testing::CliResult;
using testing::ReadFile;
using testing::RunCliIn;
using testing::TempDir;
using testing::WriteFile;

constexpr char kKey[] = "cli-key-Zz81";

std::string DateText(int day) {
  const CivilDate d = CivilFromDays(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
  return text;
}

// Fourteen months of weekdays (a holiday on the first Monday of each month), five stocks in three
// markets with prices that wander, enough history for a screening run.
testing::StandInMarket LongMarket() {
  struct Stock {
    const char* code;
    const char* market;
    double base;
  };
  const Stock stocks[] = {{"13010", "0111", 3600},
                          {"67580", "0111", 12500},
                          {"72030", "0112", 2600},
                          {"41230", "0113", 900},
                          {"83060", "0111", 1200}};
  testing::StandInMarket m;
  int n = 0;
  for (int day = DaysFromYyyymmdd(20230102); day <= DaysFromYyyymmdd(20240301); ++day) {
    const int weekday = Weekday(day);
    const bool holiday = weekday == 1 && CivilFromDays(day).day <= 7;
    const bool business = weekday != 0 && weekday != 6 && !holiday;
    m.calendar.push_back("{\"Date\":\"" + DateText(day) + "\",\"HolDiv\":\"" +
                         (business ? "1" : "0") + "\"}");
    if (!business) continue;
    ++n;
    for (size_t s = 0; s < std::size(stocks); ++s) {
      const double close = std::round(stocks[s].base * (1 + 0.1 * std::sin(n * (0.07 + s * 0.01))));
      const std::string c = std::to_string(static_cast<int>(close));
      m.bars[DateText(day)].push_back(
          std::string("{\"Date\":\"") + DateText(day) + "\",\"Code\":\"" + stocks[s].code +
          "\",\"O\":" + c + ",\"H\":" + std::to_string(static_cast<int>(close) + 10) +
          ",\"L\":" + std::to_string(static_cast<int>(close) - 10) + ",\"C\":" + c +
          ",\"Vo\":" + std::to_string(1000 + 37 * ((n * (s + 3)) % 101)) + ",\"AdjFactor\":1}");
    }
    m.topix.push_back("{\"Date\":\"" + DateText(day) + "\",\"O\":2400,\"H\":2410,\"L\":2390," +
                      "\"C\":" + std::to_string(2400 + n % 17) + "}");
  }
  for (const Stock& s : stocks) {
    m.master.push_back(std::string("{\"Code\":\"") + s.code + "\",\"CoName\":\"銘柄" + s.code +
                       "\",\"Mkt\":\"" + s.market + "\"}");
  }
  return m;
}

class FetchCommandTest : public ::testing::Test {
 protected:
  FetchCommandTest() : stand_in_(kKey) {
    stand_in_.SetMarket(LongMarket());
    ::setenv("JQUANTS_API_KEY", kKey, 1);
    ::setenv("XDG_CACHE_HOME", (dir_ / "cache").c_str(), 1);
  }
  ~FetchCommandTest() override { ::unsetenv("JQUANTS_API_KEY"); }

  CliResult Fetch(const std::string& more = "") {
    return RunCliIn(dir_.path(),
                    "fetch --to data --plan premium --requests-per-minute 100000 "
                    "--api-base " +
                        stand_in_.base_url() + " " + more);
  }

  TempDir dir_;
  ApiStandIn stand_in_;
};

// The fetched directory screens as any data directory does: the プライム universe is the stocks
// of market 0111.
TEST_F(FetchCommandTest, FetchesThenScreensThePrimeUniverse) {
  const CliResult fetched = Fetch("--driver");
  ASSERT_EQ(fetched.exit_code, 0) << fetched.err;
  EXPECT_NE(fetched.out.find("reference index  1001 TOPIX"), std::string::npos) << fetched.out;
  EXPECT_NE(fetched.out.find("日経平均 and JPX400 left out"), std::string::npos) << fetched.out;
  EXPECT_NE(fetched.out.find("  driver           ./driver"), std::string::npos) << fetched.out;

  const CliResult screened = RunCliIn(dir_.path(), "screen --universe prime --no-criterion all");
  ASSERT_EQ(screened.exit_code, 0) << screened.err;
  EXPECT_NE(screened.err.find("3 stocks examined of 3 listed, 3 passed"), std::string::npos)
      << screened.err;
  auto results = ParseResultsFile(ReadFile(dir_ / "Zarek8.TXT"), "Zarek8.TXT");
  ASSERT_TRUE(results.ok()) << results.status().message();
  std::vector<std::string> codes;
  for (const auto& row : results->rows) codes.push_back(row[1]);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::string>{"1301", "6758", "8306"}));

  // A second fetch finds nothing new and leaves everything alone.
  const auto before = testing::ListFiles(dir_ / "data");
  const CliResult again = Fetch();
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.out.find("Nothing new"), std::string::npos) << again.out;
  EXPECT_EQ(testing::ListFiles(dir_ / "data"), before);
}

// A wrong key is refused with a message about the key (never the key itself), exit status 2, and
// the data directory as it was.
TEST_F(FetchCommandTest, WrongKeyLeavesTheDirectoryUntouched) {
  ASSERT_EQ(Fetch().exit_code, 0);
  const std::string before = ReadFile(dir_ / "data" / "date.day");
  const auto files = testing::ListFiles(dir_ / "data");
  ::setenv("JQUANTS_API_KEY", "wrong-key-Q1", 1);
  const CliResult refused = Fetch();
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_NE(refused.err.find("refused the API key"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("JQUANTS_API_KEY"), std::string::npos) << refused.err;
  EXPECT_EQ((refused.out + refused.err).find("wrong-key-Q1"), std::string::npos) << refused.err;
  EXPECT_EQ(testing::ListFiles(dir_ / "data"), files);
  EXPECT_EQ(ReadFile(dir_ / "data" / "date.day"), before);
}

// What is refused before any request: no key, a key file others may read, a plain-HTTP address
// elsewhere, a plan or rate that does not exist, --from after today.
TEST_F(FetchCommandTest, RefusesBadOptionsBeforeAsking) {
  WriteFile(dir_ / "open.key", kKey);
  ::chmod((dir_ / "open.key").c_str(), 0644);
  const struct {
    const char* args;
    bool unset_key;
    const char* message;
  } cases[] = {
      {"", true, "no API key: set the environment variable JQUANTS_API_KEY"},
      {"--api-key-file open.key", false, "chmod 600"},
      {"--api-key-file missing.key", false, "missing.key"},
      {"--requests-per-minute 0", false, "--requests-per-minute"},
      {"--from 2099-01-01", false, "lies after today"},
      {"--from yesterday", false, "--from"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    if (c.unset_key) ::unsetenv("JQUANTS_API_KEY");
    const CliResult r = Fetch(c.args);
    ::setenv("JQUANTS_API_KEY", kKey, 1);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const CliResult plain = RunCliIn(dir_.path(), "fetch --to data --api-base http://example.com/v2");
  EXPECT_EQ(plain.exit_code, 2);
  EXPECT_NE(plain.err.find("https://"), std::string::npos) << plain.err;
  const CliResult gold = RunCliIn(dir_.path(), "fetch --to data --plan gold");
  EXPECT_EQ(gold.exit_code, 2);
  EXPECT_NE(gold.err.find("--plan \"gold\": write free, light, standard or premium"),
            std::string::npos)
      << gold.err;
  EXPECT_TRUE(stand_in_.Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
  // The key from a private file works.
  WriteFile(dir_ / "private.key", std::string(kKey) + "\n");
  ::chmod((dir_ / "private.key").c_str(), 0600);
  ::unsetenv("JQUANTS_API_KEY");
  const CliResult from_file = Fetch("--api-key-file private.key");
  EXPECT_EQ(from_file.exit_code, 0) << from_file.err;
}

TEST_F(FetchCommandTest, CompletionKnowsTheCommand) {
  const CliResult r = RunCliIn(dir_.path(), "completion bash");
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("    fetch)"), std::string::npos);
  EXPECT_NE(r.out.find("--api-key-file"), std::string::npos);
  EXPECT_NE(r.out.find("-W 'free light standard premium'"), std::string::npos);
}

}  // namespace
}  // namespace korvane
