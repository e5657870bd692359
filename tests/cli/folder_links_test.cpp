// Links in place of the folders a command writes into: a folder of the working or data directory
// replaced by a link is never written through (the command stops, names the link and writes
// nothing anywhere), while a working or data directory reached through a link works as any other.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "samplemarket/sample_market.h"
#include "tests/support/run_cli.h"
#include "tests/support/sample_csv.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::FilesWithBytes;
using testing::ListFiles;
using testing::ReadFile;
using testing::RunCliIn;
using testing::TempDir;

using FolderBytes = std::map<std::string, std::string>;

// The names of the files that differ between `a` and `b` (missing from one, or other bytes).
std::string Differences(const FolderBytes& a, const FolderBytes& b) {
  std::string names;
  for (const auto& [name, bytes] : a) {
    if (auto other = b.find(name); other == b.end() || other->second != bytes) names += name + " ";
  }
  for (const auto& [name, bytes] : b) {
    if (!a.count(name)) names += name + " ";
  }
  return names;
}

class FolderLinks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto history = SampleDailyHistory(SampleMarketOptions{20, 7});
    ASSERT_TRUE(history.ok()) << history.status().message();
    csv_ = new TempDir();
    testing::RowSelection before, after;
    before.last_day = history->days.size() - 2;
    after.first_day = history->days.size() - 10;
    testing::WriteLongPriceCsv(*history, *csv_ / "before.csv", before);
    testing::WriteLongPriceCsv(*history, *csv_ / "after.csv", after);
    testing::WriteStockListCsv(*history, *csv_ / "stocks.csv", false);
    imported_ = new TempDir();
    const auto r = RunCliIn(imported_->path(), Import("before.csv"));
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete csv_;
    delete imported_;
  }

  static std::vector<std::string> Import(const char* csv, const std::string& to = "data") {
    return {"import",   (*csv_ / csv).string(),          "--to",    to,
            "--stocks", (*csv_ / "stocks.csv").string(), "--driver"};
  }

  static TempDir* csv_;
  static TempDir* imported_;  // a working directory with an import in data/ and a driver
};

TempDir* FolderLinks::csv_ = nullptr;
TempDir* FolderLinks::imported_ = nullptr;

// One case per kind of writer: the folder below the root that is replaced by a link to a folder
// outside, holding what the folder held, and the command that would write into it.
TEST_F(FolderLinks, AFolderReplacedByALinkIsNeverWrittenThrough) {
  struct Case {
    const char* name;
    bool imported;     // starts from the working directory with an import, else an empty one
    const char* link;  // relative to the working directory
    std::vector<std::string> args;
    int exit_code;
    std::string message;  // what the refusal says
  };
  std::vector<std::string> update = Import("after.csv");
  update.push_back("--update");
  const std::string refused = "\" is a link, not a folder, and nothing is written through a link";
  const Case cases[] = {
      {"history copy", true, "history", {"screen", "--keep-history"}, 1, "history" + refused},
      {"named screen",
       true,
       "screens",
       {"screen", "--save-screen", "mine"},
       1,
       "screens" + refused},
      // A new import never writes into a folder that holds anything of a data directory.
      {"import into a new data directory", false, "data/d", Import("before.csv"), 2,
       "\"data\" already holds \"d\""},
      {"import over an earlier one", true, "data/w", Import("after.csv"), 1, "data/w" + refused},
      {"update", true, "data/d", update, 1, "data/d" + refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir work, outside;
    if (c.imported) fs::copy(imported_->path(), work.path(), fs::copy_options::recursive);
    const fs::path link = work / c.link;
    fs::create_directories(link);
    fs::create_directories(outside / "moved");
    // The folder as a user would have moved it elsewhere and linked it back: its files outside.
    fs::copy(link, outside / "moved", fs::copy_options::recursive);
    fs::remove_all(link);
    fs::create_directory_symlink(outside / "moved", link);
    // Temporary files of a dead process outside, where the sweep of a folder would find them.
    for (const char* folder : {"", "0"}) {
      fs::create_directories(outside / "moved" / folder);
      testing::WriteFile(outside / "moved" / folder / "d1301.tmp-999999999-aaaaaaaa", "not ours");
    }
    const FolderBytes work_before = FilesWithBytes(work.path());
    const FolderBytes outside_before = FilesWithBytes(outside.path());

    const auto r = RunCliIn(work.path(), c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(Differences(FilesWithBytes(outside.path()), outside_before), "");
    EXPECT_EQ(Differences(FilesWithBytes(work.path()), work_before), "");
    EXPECT_TRUE(fs::is_symlink(link));
  }
}

// The working directory named through a link, and a data directory whose parent is a link: the
// user's own paths may pass through links, and every write lands where they lead.
TEST_F(FolderLinks, ARootReachedThroughALinkWorks) {
  TempDir place;
  fs::create_directories(place / "real" / "work");
  fs::create_directories(place / "elsewhere");
  fs::create_directory_symlink(place / "real", place / "home");
  fs::create_directory_symlink(place / "elsewhere", place / "real" / "work" / "store");
  const fs::path work = place / "home" / "work";  // the working directory, through a link

  auto r = RunCliIn(work, Import("before.csv", "store/data"));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = RunCliIn(work, [] {
    std::vector<std::string> update = Import("after.csv", "store/data");
    update.push_back("--update");
    return update;
  }());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  // The data directory imported through the links holds what one imported directly holds.
  TempDir direct;
  fs::copy(imported_->path(), direct.path(), fs::copy_options::recursive);
  std::vector<std::string> update = Import("after.csv");
  update.push_back("--update");
  ASSERT_EQ(RunCliIn(direct.path(), update).exit_code, 0);
  EXPECT_EQ(
      Differences(FilesWithBytes(place / "elsewhere" / "data"), FilesWithBytes(direct / "data")),
      "");

  r = RunCliIn(work, {"screen", "--keep-history", "--save-screen", "mine"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(place / "real" / "work" / "screens" / "mine.csv"));
  EXPECT_FALSE(ListFiles(place / "real" / "work" / "history").empty());
}

}  // namespace
}  // namespace korvane
