// Commands killed at random moments, and imports run two at once into one folder: whatever the
// moment, the next command reads the folder as it was or as the finished command leaves it, or
// refuses it saying how to repair it; the import after finishes it.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/formats.h"
#include "samplemarket/sample_market.h"
#include "tests/support/run_cli.h"
#include "tests/support/sample_csv.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunCliIn;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;

using Folder = std::map<std::string, std::string>;

// Every file below `root` with its bytes; `temporary` receives how many are temporary files
// ("NAME.tmp-...") and leaves them out.
Folder FolderBytes(const fs::path& root, int* temporary = nullptr) {
  Folder files = testing::FilesWithBytes(root);
  for (auto file = files.begin(); file != files.end();) {
    if (file->first.find(".tmp-") == std::string::npos) {
      ++file;
      continue;
    }
    if (temporary) ++*temporary;
    file = files.erase(file);
  }
  return files;
}

void CopyFolder(const fs::path& from, const fs::path& to) {
  fs::copy(from, to, fs::copy_options::recursive);
}

class Interruption : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto history = SampleDailyHistory(SampleMarketOptions{40, 5});
    ASSERT_TRUE(history.ok()) << history.status().message();
    csv_ = new TempDir();
    const size_t days = history->days.size();
    testing::RowSelection before, after, other;
    before.last_day = days - 4;
    after.first_day = days - 20;
    other.leave_out = {1301, 1305};
    testing::WriteLongPriceCsv(*history, *csv_ / "before.csv", before);
    testing::WriteLongPriceCsv(*history, *csv_ / "after.csv", after);
    testing::WriteLongPriceCsv(*history, *csv_ / "other.csv", other);
    testing::WriteStockListCsv(*history, *csv_ / "stocks.csv", false);
    // The states a finished command leaves: the first import, the update after it, and another
    // import over the first.
    old_ = new TempDir();
    ASSERT_EQ(Import(old_->path(), "before.csv", false), 0);
    TempDir updated, other_import;
    CopyFolder(old_->path(), updated.path());
    ASSERT_EQ(Import(updated.path(), "after.csv", true), 0);
    CopyFolder(old_->path(), other_import.path());
    ASSERT_EQ(Import(other_import.path(), "other.csv", false), 0);
    states_ = new std::map<std::string, Folder>{{"old", FolderBytes(*old_ / "data")},
                                                {"updated", FolderBytes(updated / "data")},
                                                {"other", FolderBytes(other_import / "data")}};
  }
  static void TearDownTestSuite() {
    delete csv_;
    delete old_;
    delete states_;
  }

  static std::vector<std::string> ImportArgs(const char* csv, bool update) {
    std::vector<std::string> args = {"import",   (*csv_ / csv).string(),          "--to",    "data",
                                     "--stocks", (*csv_ / "stocks.csv").string(), "--driver"};
    if (update) args.push_back("--update");
    return args;
  }
  static int Import(const fs::path& workdir, const char* csv, bool update) {
    const auto r = RunCliIn(workdir, ImportArgs(csv, update));
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.exit_code;
  }

  // Starts korvane-cli in `workdir` and kills it after `delay`; true when the kill came before
  // it ended.
  static bool StartAndKill(const fs::path& workdir, const std::vector<std::string>& args,
                           std::chrono::microseconds delay) {
    const fs::path cwd = fs::current_path();
    fs::current_path(workdir);
    const pid_t pid = testing::StartCli(args, workdir / "out.txt", workdir / "err.txt");
    fs::current_path(cwd);
    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    return testing::WaitCli(pid) == -SIGKILL;
  }

  static TempDir* csv_;
  static TempDir* old_;
  static std::map<std::string, Folder>* states_;
};

TempDir* Interruption::csv_ = nullptr;
TempDir* Interruption::old_ = nullptr;
std::map<std::string, Folder>* Interruption::states_ = nullptr;

// Imports and updates killed at random moments: the next reader sees the old or the new folder
// whole, or refuses it naming it; the next import finishes it, with no temporary file left.
TEST_F(Interruption, AKilledImportLeavesTheOldOrTheNewFolderOrARefusal) {
  std::mt19937 random(26);
  const struct {
    const char* csv;
    bool update;
    const char* result;
  } commands[] = {{"after.csv", true, "updated"}, {"other.csv", false, "other"}};
  for (const auto& command : commands) {
    for (int round = 0; round < 4; ++round) {
      const auto delay = std::chrono::microseconds(random() % 150000);
      SCOPED_TRACE(std::string(command.csv) + " killed after " + std::to_string(delay.count()) +
                   " us");
      TempDir dir;
      CopyFolder(old_->path(), dir.path());
      StartAndKill(dir.path(), ImportArgs(command.csv, command.update), delay);

      const auto summary = RunCliIn(dir.path(), "summary");
      if (summary.exit_code == 0) {
        const Folder now = FolderBytes(dir / "data");
        EXPECT_TRUE(now == states_->at("old") || now == states_->at(command.result));
      } else {
        EXPECT_NE(summary.err.find("run the import again"), std::string::npos) << summary.err;
        EXPECT_TRUE(fs::exists(dir / "data" / formats::kImportJournalFile));
      }
      // The same command again finishes what was begun, then does its own work.
      ASSERT_EQ(Import(dir.path(), command.csv, command.update), 0);
      int temporary = 0;
      EXPECT_EQ(FolderBytes(dir / "data", &temporary), states_->at(command.result));
      EXPECT_EQ(temporary, 0);
    }
  }
}

// A screen killed at a random moment leaves the results file it had or the one it writes, whole.
TEST_F(Interruption, AKilledScreenLeavesTheOldOrTheNewResults) {
  TempDir alone;
  CopyFolder(old_->path(), alone.path());
  ASSERT_EQ(RunCliIn(alone.path(), "screen").exit_code, 0);
  const std::string screened = ReadFile(alone / formats::kResultsFile);
  std::mt19937 random(12);
  for (int round = 0; round < 3; ++round) {
    const auto delay = std::chrono::microseconds(random() % 150000);
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us");
    TempDir dir;
    CopyFolder(old_->path(), dir.path());
    WriteFile(dir / formats::kResultsFile, "earlier results\r\n");
    StartAndKill(dir.path(), {"screen"}, delay);
    const std::string left = ReadFile(dir / formats::kResultsFile);
    EXPECT_TRUE(left == "earlier results\r\n" || left == screened);
    EXPECT_EQ(RunCliIn(dir.path(), "screen").exit_code, 0);
    EXPECT_EQ(ReadFile(dir / formats::kResultsFile), screened);
  }
}

// Two imports into one folder at once: one goes first and the other is refused (or runs after
// it); the folder is never a mix of the two.
TEST_F(Interruption, TwoImportsAtOnceNeverLeaveAMix) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    CopyFolder(old_->path(), dir.path());
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    const pid_t first =
        testing::StartCli(ImportArgs("after.csv", true), dir / "out1.txt", dir / "err1.txt");
    const pid_t second =
        testing::StartCli(ImportArgs("other.csv", false), dir / "out2.txt", dir / "err2.txt");
    fs::current_path(cwd);
    const int first_exit = testing::WaitCli(first);
    const int second_exit = testing::WaitCli(second);
    ASSERT_TRUE(first_exit == 0 || second_exit == 0)
        << ReadFile(dir / "err1.txt") << ReadFile(dir / "err2.txt");
    const Folder now = FolderBytes(dir / "data");
    if (first_exit != 0) {
      EXPECT_NE(ReadFile(dir / "err1.txt").find("another import"), std::string::npos)
          << ReadFile(dir / "err1.txt");
      EXPECT_EQ(now, states_->at("other"));
    } else if (second_exit != 0) {
      EXPECT_NE(ReadFile(dir / "err2.txt").find("another import"), std::string::npos)
          << ReadFile(dir / "err2.txt");
      EXPECT_EQ(now, states_->at("updated"));
    }
  }
}

}  // namespace
}  // namespace korvane
