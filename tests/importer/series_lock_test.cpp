#include "data/series_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <thread>

#include "data/formats.h"
#include "data/market.h"
#include "importer/import_prices.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr char kPrices[] =
    "Date,Code,Open,High,Low,Close,Volume\n"
    "2024-01-08,1301,100,110,95,105,1000\n"
    "2024-01-08,1302,50,51,49,50,10\n"
    "2024-01-09,1301,106,120,104,118,2000\n"
    "2024-01-09,1302,50,52,50,51,10\n";
constexpr char kNextDay[] =
    "Date,Code,Open,High,Low,Close,Volume\n"
    "2024-01-10,1301,118,119,110,112,3000\n"
    "2024-01-10,1302,51,51,49,49,10\n";

// A data directory of one import, in `dir`/data.
void FirstImport(const TempDir& dir) {
  WriteFile(dir / "first.csv", kPrices);
  ImportOptions options;
  options.sources = {dir / "first.csv"};
  options.data_dir = dir / "data";
  ASSERT_TRUE(ImportPrices(options, {}).status.ok());
}

ImportOptions NextDay(const TempDir& dir) {
  WriteFile(dir / "next.csv", kNextDay);
  ImportOptions options;
  options.sources = {dir / "next.csv"};
  options.data_dir = dir / "data";
  options.update = true;
  return options;
}

// The lock lies on the series folder "d" in whatever letter case; a directory without one is read
// unlocked. Readers share it.
TEST(SeriesLock, LocksTheSeriesFolderInAnyLetterCaseAndReadersShareIt) {
  struct Case {
    const char* name;
    const char* folder;  // made in the directory, nullptr: none
    bool locked;
  };
  const Case cases[] = {
      {"lower case", "d", true},
      {"upper case", "D", true},
      {"no series folder", nullptr, false},
      {"a file named d", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.folder && *c.folder) fs::create_directory(dir / c.folder);
    if (c.folder && !*c.folder) WriteFile(dir / "d", "not a folder");
    const SeriesLock first = SeriesLock::Take(dir.path(), SeriesLock::Mode::kRead);
    const SeriesLock second = SeriesLock::Take(dir.path(), SeriesLock::Mode::kRead);
    EXPECT_EQ(first.locked(), c.locked);
    EXPECT_EQ(second.locked(), c.locked);
  }
}

// A market being read holds the commit of an import back until the market goes: the import says
// it waits, and puts nothing into place meanwhile.
TEST(SeriesLock, AReaderDelaysACommitUntilItEnds) {
  TempDir dir;
  FirstImport(dir);
  const std::string manifest = ReadFile(dir / "data" / formats::kImportManifestFile);
  std::optional<StatusOr<Market>> reader(OpenMarketAt(dir.path(), dir / "data"));
  ASSERT_TRUE(reader->ok()) << reader->status().message();

  std::promise<void> waiting;
  std::atomic<bool> finished{false};
  ImportCallbacks callbacks;
  callbacks.waiting = [&waiting] { waiting.set_value(); };
  ImportOutcome outcome;
  std::thread import([&] {
    outcome = ImportPrices(NextDay(dir), callbacks);
    finished = true;
  });
  waiting.get_future().wait();
  EXPECT_FALSE(finished);
  EXPECT_FALSE(fs::exists(dir / "data" / formats::kImportJournalFile));
  EXPECT_EQ(ReadFile(dir / "data" / formats::kImportManifestFile), manifest);
  reader.reset();
  import.join();
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
  EXPECT_NE(ReadFile(dir / "data" / formats::kImportManifestFile), manifest);
}

// While a commit puts its files into place, a reader waits for it (saying so) and then reads the
// directory as the commit left it.
TEST(SeriesLock, ACommitDelaysAReaderUntilItEnds) {
  TempDir dir;
  FirstImport(dir);
  std::optional<SeriesLock> commit(SeriesLock::Take(dir / "data", SeriesLock::Mode::kCommit));
  ASSERT_TRUE(commit->locked());

  std::promise<void> waiting;
  std::atomic<bool> finished{false};
  std::optional<StatusOr<Market>> reader;
  std::thread read([&] {
    reader.emplace(
        OpenMarketAt(dir.path(), dir / "data", nullptr, [&waiting] { waiting.set_value(); }));
    finished = true;
  });
  waiting.get_future().wait();
  EXPECT_FALSE(finished);
  // The commit leaves its journal, as a killed one does: the reader then refuses the folder.
  WriteFile(dir / "data" / formats::kImportJournalFile, "# Korvane import journal.\nend\n");
  commit.reset();
  read.join();
  ASSERT_TRUE(reader.has_value());
  EXPECT_EQ(reader->status().kind(), StatusKind::kInterrupted);
}

// A market kept between runs is opened again under the lock; an import that changed its dates in
// the meantime is named instead of read mixed with what was loaded before.
TEST(SeriesLock, ReopeningAMarketRefusesDatesAnImportChanged) {
  TempDir dir;
  FirstImport(dir);
  StatusOr<Market> kept = OpenMarketAt(dir.path(), dir / "data");
  ASSERT_TRUE(kept.ok());
  kept->reading.reset();

  StatusOr<Market> same = ReopenMarket(*kept);
  ASSERT_TRUE(same.ok()) << same.status().message();
  EXPECT_TRUE(same->reading && same->reading->locked());
  same->reading.reset();

  ASSERT_TRUE(ImportPrices(NextDay(dir), {}).status.ok());
  MarketPart part = MarketPart::kDriver;
  StatusOr<Market> changed = ReopenMarket(*kept, &part);
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(part, MarketPart::kChanged);
  EXPECT_EQ(changed.status().path(), dir / "data");
}

}  // namespace
}  // namespace korvane
