#include "importer/import_journal.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

#include "data/formats.h"
#include "data/market.h"
#include "importer/import_prices.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ListFiles;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr char kPrices[] =
    "Date,Code,Open,High,Low,Close,Volume\n"
    "2024-01-08,1301,100,110,95,105,1000\n"
    "2024-01-08,1302,50,51,49,50,10\n"
    "2024-01-08,1304,20,21,19,20,5\n"
    "2024-01-09,1301,106,120,104,118,2000\n"
    "2024-01-09,1302,50,52,50,51,10\n"
    "2024-01-09,1304,20,22,20,22,5\n"
    "2024-01-10,1301,60,62,57,58,5000\n"
    "2024-01-10,1302,51,51,49,49,10\n";
// The next day, for an update; and other prices without 1304, for an import over the first.
constexpr char kNextDay[] =
    "Date,Code,Open,High,Low,Close,Volume\n"
    "2024-01-11,1301,58,65,56,64,3000\n"
    "2024-01-11,1302,49,50,48,50,10\n"
    "2024-01-11,1304,21,21,21,21,1\n";
constexpr char kOtherPrices[] =
    "Date,Code,Open,High,Low,Close,Volume\n"
    "2024-01-08,1301,101,111,96,106,1000\n"
    "2024-01-08,1302,50,51,49,50,10\n"
    "2024-01-09,1301,107,121,105,119,2000\n"
    "2024-01-09,1302,50,52,50,51,10\n";

// Every file below `root` with its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& root) {
  std::map<std::string, std::string> files;
  std::istringstream names(ListFiles(root));
  for (std::string name; std::getline(names, name);) files[name] = ReadFile(root / name);
  return files;
}

// The second import of a case, over the first one in `data`.
struct Second {
  const char* name;
  const char* csv;
  bool update;
};

ImportOptions FirstImport(const TempDir& dir) {
  WriteFile(dir / "first.csv", kPrices);
  ImportOptions options;
  options.sources = {dir / "first.csv"};
  options.data_dir = dir / "data";
  return options;
}

ImportOptions SecondImport(const TempDir& dir, const Second& second) {
  WriteFile(dir / "second.csv", second.csv);
  ImportOptions options;
  options.sources = {dir / "second.csv"};
  options.data_dir = dir / "data";
  options.update = second.update;
  return options;
}

// A process id no process has: one that ran and has ended.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Stopped after any number of the steps that put its files into place (as a kill would), an import
// leaves a folder that every reader refuses, naming it and saying how to repair it, and that the
// next import finishes: the same files, byte for byte, as the import run to its end, with no
// temporary file left. Stopped before its journal, the folder is as it was.
TEST(ImportJournal, AKillAtAnyStepLeavesTheOldFolderOrOneTheNextImportFinishes) {
  const Second seconds[] = {
      {"an update, written over in place", kNextDay, true},
      {"a new import over the first, removing a code", kOtherPrices, false},
  };
  for (const Second& second : seconds) {
    SCOPED_TRACE(second.name);
    std::map<std::string, std::string> old_state, new_state;
    {
      TempDir dir;
      ASSERT_TRUE(ImportPrices(FirstImport(dir), {}).status.ok());
      old_state = FolderBytes(dir / "data");
      const ImportOutcome done = ImportPrices(SecondImport(dir, second), {});
      ASSERT_TRUE(done.status.ok()) << done.status.message();
      new_state = FolderBytes(dir / "data");
      ASSERT_NE(old_state, new_state);
    }
    size_t steps = 0;
    for (size_t stop = 0; stop == 0 || stop <= steps; ++stop) {
      SCOPED_TRACE("stopped after " + std::to_string(stop) + " steps");
      TempDir dir;
      ASSERT_TRUE(ImportPrices(FirstImport(dir), {}).status.ok());
      ImportOptions options = SecondImport(dir, second);
      options.stop_commit_after = static_cast<int>(stop);
      const ImportOutcome stopped = ImportPrices(options, {});
      ASSERT_EQ(stopped.status.kind(), StatusKind::kInterrupted) << stopped.status.message();
      const fs::path journal = dir / "data" / formats::kImportJournalFile;
      if (stop == 0) {
        auto parsed = ParseJournal(ReadFile(journal), journal);
        ASSERT_TRUE(parsed.ok()) << parsed.status().message();
        steps = parsed->steps.size();
        ASSERT_GT(steps, 10u);
      }

      MarketPart part = MarketPart::kDriver;
      const StatusOr<Market> market = OpenMarketAt(dir.path(), dir / "data", &part);
      ASSERT_FALSE(market.ok());
      EXPECT_EQ(part, MarketPart::kUnfinishedImport);
      EXPECT_NE(market.status().message().find((dir / "data").string()), std::string::npos);
      EXPECT_NE(market.status().message().find("run the import again"), std::string::npos)
          << market.status().message();

      // The same import again finishes it first (an update goes on from the finished folder,
      // where it finds nothing to add), then does its own work.
      const ImportOutcome finished = ImportPrices(SecondImport(dir, second), {});
      EXPECT_TRUE(finished.status.ok()) << finished.status.message();
      EXPECT_EQ(FolderBytes(dir / "data"), new_state);
      EXPECT_TRUE(OpenMarketAt(dir.path(), dir / "data").ok());
    }
  }
}

// The temporary files of an import killed before its journal was written are all that changed:
// readers use the folder as it was, and the next import removes them (those of a running process
// stay).
TEST(ImportJournal, TemporaryFilesOfADeadImportAreRemovedByTheNext) {
  TempDir dir;
  ASSERT_TRUE(ImportPrices(FirstImport(dir), {}).status.ok());
  const auto old_state = FolderBytes(dir / "data");
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(::getpid());
  const std::string left[] = {
      "d/3/1301.TXT.tmp-" + dead + "-abcdefgh", "import-staging.tmp-" + dead + "-0123abcd",
      "import-manifest.txt.tmp-" + dead + "-zzzzzzzz", "INDEX1.tmp-" + dead};
  for (const std::string& name : left) WriteFile(dir / "data" / name, "half");
  WriteFile(dir / ("data/w/3/1301.TXT.tmp-" + alive + "-abcdefgh"), "running");
  EXPECT_TRUE(OpenMarketAt(dir.path(), dir / "data").ok());

  ASSERT_TRUE(FinishInterruptedImport(dir / "data").ok());
  auto after = FolderBytes(dir / "data");
  EXPECT_EQ(after.erase("w/3/1301.TXT.tmp-" + alive + "-abcdefgh"), 1u);
  EXPECT_EQ(after, old_state);
}

// A journal that is not one an import wrote whole is never acted on: readers refuse the folder and
// the next import stops, naming it. Paths that leave the folder are not steps.
TEST(ImportJournal, AJournalThatCannotBeReadStopsTheNextImport) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"cut before its end", "# Korvane import journal.\nrename\ta.tmp-1-abcdefgh\tINDEX1\n"},
      {"a path out of the folder", "# Korvane import journal.\nremove\t../outside\nend\n"},
      {"an absolute path", "# Korvane import journal.\nrename\t/tmp/x\tINDEX1\nend\n"},
      {"a copy without its staging file",
       "# Korvane import journal.\nstaging\tgone.tmp-1-abcdefgh\ncopy\t0\t4\tINDEX1\nend\n"},
      {"not a journal", "hello\nend\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir / "outside", "mine");
    ASSERT_TRUE(ImportPrices(FirstImport(dir), {}).status.ok());
    const fs::path journal = dir / "data" / formats::kImportJournalFile;
    WriteFile(journal, c.text);
    const auto before = FolderBytes(dir / "data");
    EXPECT_FALSE(OpenMarketAt(dir.path(), dir / "data").ok());
    const ImportOutcome outcome = ImportPrices(FirstImport(dir), {});
    EXPECT_FALSE(outcome.status.ok());
    EXPECT_TRUE(outcome.writing);
    EXPECT_NE(outcome.status.message().find((dir / "data").string()), std::string::npos)
        << outcome.status.message();
    EXPECT_EQ(FolderBytes(dir / "data"), before);
    EXPECT_EQ(ReadFile(dir / "outside"), "mine");
  }
}

}  // namespace
}  // namespace korvane
