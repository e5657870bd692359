// The README's "Evening routine" runs as written on a fresh sample market: the block is taken from
// README.md itself, so the text a user copies and this test cannot drift apart.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/run_cli.h"

namespace korvane {
namespace {

using testing::CliResult;
using testing::ReadFile;
using testing::RunCli;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;

// The first ```sh block after the "### Evening routine" heading, without its fences.
std::string EveningRoutine() {
  const std::string readme = ReadFile(std::filesystem::path(KORVANE_SOURCE_DIR) / "README.md");
  const size_t heading = readme.find("\n### Evening routine\n");
  if (heading == std::string::npos) return {};
  constexpr std::string_view kOpen = "\n```sh\n";
  const size_t open = readme.find(kOpen, heading);
  if (open == std::string::npos) return {};
  const size_t start = open + kOpen.size();
  const size_t close = readme.find("\n```\n", start);
  if (close == std::string::npos) return {};
  return readme.substr(start, close - start + 1);
}

// A home folder holding the sample market in ~/screening, and korvane-cli on the PATH, as the
// routine expects them.
class EveningRoutineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tmp_ / "home");
    std::filesystem::create_directories(tmp_ / "bin");
    std::filesystem::create_symlink(KORVANE_CLI_PATH, tmp_ / "bin" / "korvane-cli");
    const CliResult sample =
        RunCli(tmp_.path(), {"sample-data", (tmp_ / "home" / "screening").string()});
    ASSERT_EQ(sample.exit_code, 0) << sample.err;
  }

  std::filesystem::path Screening() const { return tmp_ / "home" / "screening"; }

  // Runs the block with sh, stopping at the first command that fails; its exit status, and its
  // output and messages together in `output_`.
  int RunRoutine(const std::string& routine) {
    WriteFile(tmp_ / "routine.sh", routine);
    const char* path = std::getenv("PATH");
    const std::string command =
        "cd " + ShellQuote(tmp_.path()) + " && env HOME=" + ShellQuote(tmp_ / "home") +
        " PATH=" + ShellQuote(tmp_ / "bin") + ":" + ShellQuote(path ? path : "/usr/bin:/bin") +
        " sh -e routine.sh > output.txt 2>&1";
    const int status = std::system(command.c_str());
    output_ = ReadFile(tmp_ / "output.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempDir tmp_;
  std::string output_;
};

TEST_F(EveningRoutineTest, ReadmeHoldsTheBlock) {
  const std::string routine = EveningRoutine();
  ASSERT_FALSE(routine.empty()) << "no ```sh block after \"### Evening routine\" in README.md";
  EXPECT_NE(routine.find("korvane-cli screen"), std::string::npos) << routine;
}

// The first evening: no history yet, no settings file; every step works and says something real.
TEST_F(EveningRoutineTest, RunsOnTheFirstEvening) {
  const std::string routine = EveningRoutine();
  ASSERT_FALSE(routine.empty());
  ASSERT_EQ(RunRoutine(routine), 0) << routine << "\n----\n" << output_;

  EXPECT_TRUE(std::filesystem::is_regular_file(Screening() / "Zarek8.TXT"));
  EXPECT_TRUE(std::filesystem::is_regular_file(Screening() / "history" / "20261211.TXT"));
  EXPECT_TRUE(ReadFile(Screening() / "today.csv").starts_with("\xEF\xBB\xBF")) << output_;
  // The diff compares tonight's copy, the only one, and finds nothing changed.
  EXPECT_NE(output_.find("old: history/20261211.TXT"), std::string::npos) << output_;
  EXPECT_NE(output_.find("entered: 0"), std::string::npos) << output_;
  // The stock explained has series files and is judged by the screen that made the list.
  EXPECT_EQ(output_.find("no series files"), std::string::npos) << output_;
  EXPECT_NE(output_.find("judged by the screen recorded beside Zarek8.TXT"), std::string::npos)
      << output_;
  EXPECT_NE(output_.find("not listed in the results"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("error"), std::string::npos) << output_;
}

// A later evening: the diff takes the copy before tonight's, not tonight's own.
TEST_F(EveningRoutineTest, DiffsThePreviousCopyOnALaterEvening) {
  const std::string routine = EveningRoutine();
  ASSERT_FALSE(routine.empty());
  const CliResult yesterday =
      RunCli(tmp_.path(), {"screen", "-C", Screening().string(), "--date", "20261210", "--universe",
                           "prime", "--criterion", "trading-index=0..30", "--keep-history", "--out",
                           (tmp_ / "yesterday.TXT").string()});
  ASSERT_EQ(yesterday.exit_code, 0) << yesterday.err;
  ASSERT_TRUE(std::filesystem::is_regular_file(Screening() / "history" / "20261210.TXT"));

  ASSERT_EQ(RunRoutine(routine), 0) << routine << "\n----\n" << output_;
  EXPECT_NE(output_.find("old: history/20261210.TXT"), std::string::npos) << output_;
  // Yesterday's screen had no volume criterion; the diff says so.
  EXPECT_NE(output_.find("出来高増加 ticked in the new screen only"), std::string::npos) << output_;
}

}  // namespace
}  // namespace korvane
