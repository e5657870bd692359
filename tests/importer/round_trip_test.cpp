// The sample market's daily history, exported to CSV and imported again, gives the sample's files
// byte for byte, and screening both gives the same results file.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/formats.h"
#include "data/price_series.h"
#include "samplemarket/sample_market.h"
#include "tests/support/run_cli.h"
#include "tests/support/sample_csv.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::FilesWithBytes;
using testing::ListFiles;
using testing::ReadFile;
using testing::RunCliIn;
using testing::ShellQuote;
using testing::TempDir;
using testing::WriteFile;

constexpr SampleMarketOptions kSmall{60, 7};

class RoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sample_ = new TempDir();
    ASSERT_TRUE(WriteSampleMarket(sample_->path(), kSmall).ok());
    auto history = SampleDailyHistory(kSmall);
    ASSERT_TRUE(history.ok()) << history.status().message();
    csv_ = new TempDir();
    testing::WriteLongPriceCsv(*history, *csv_ / "prices.csv");
    testing::WritePerCodePriceCsv(*history, *csv_ / "codes");
    testing::WriteStockListCsv(*history, *csv_ / "stocks.csv", false);
    testing::WriteStockListCsv(*history, *csv_ / "stocks-sjis.csv", true);
    for (const SampleSeriesHistory& s : history->series) {
      if (!s.weekly_file) no_weekly_code_ = s.code;
    }
    history_ = new SampleMarketHistory(std::move(*history));
  }
  static void TearDownTestSuite() {
    delete history_;
    delete csv_;
    delete sample_;
  }

  // Imports `sources` with `stocks` into `workdir`/data, writing the driver there.
  static void Import(const TempDir& workdir, const std::string& sources,
                     const std::string& stocks) {
    const auto r = RunCliIn(workdir.path(), "import " + sources + " --to data --stocks " +
                                                ShellQuote(*csv_ / stocks) + " --driver");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("splits found     "), std::string::npos) << r.out;
  }

  // Every file of the sample's data directory is in the imported one with the same bytes; the
  // imported one holds besides only its manifest and the weekly file of the stock the sample
  // leaves without one (the CSV cannot say that a file is missing).
  static void ExpectSameFiles(const std::filesystem::path& imported) {
    const std::filesystem::path sample = sample_->path() / "data";
    const std::string extra_weekly =
        SeriesFilePath(formats::kWeekly, static_cast<float>(no_weekly_code_));
    std::istringstream listed(ListFiles(imported));
    std::vector<std::string> files;
    for (std::string name; std::getline(listed, name);) {
      if (name != "import-manifest.txt" && name != extra_weekly) files.push_back(name);
    }
    std::ostringstream expected_list;
    for (const std::string& name : files) expected_list << name << "\n";
    ASSERT_EQ(expected_list.str(), ListFiles(sample));
    ASSERT_GT(files.size(), 200u);
    for (const std::string& name : files) {
      ASSERT_TRUE(ReadFile(imported / name) == ReadFile(sample / name)) << name;
    }
    std::filesystem::remove(imported / extra_weekly);
  }

  static TempDir* sample_;
  static TempDir* csv_;
  static SampleMarketHistory* history_;
  static int no_weekly_code_;
};

TempDir* RoundTrip::sample_ = nullptr;
TempDir* RoundTrip::csv_ = nullptr;
SampleMarketHistory* RoundTrip::history_ = nullptr;
int RoundTrip::no_weekly_code_ = 0;

// A split that falls inside its week and month, after a trading day of the same week: the day
// before it is where an update may cut the rows to continue the week's and month's bars.
size_t DayBeforeASplitInsideItsWeek(const SampleMarketHistory& history) {
  for (const SampleSeriesHistory& s : history.series) {
    for (size_t d = history.days.size() - 250; d < history.days.size(); ++d) {
      if (s.days[d].split == 0 || !s.days[d - 1].traded()) continue;
      const int day = history.days[d], before = history.days[d - 1];
      if (day - before == 1 && day / 100 == before / 100) return d - 1;
    }
  }
  return 0;
}

// The settings of a screening run: the criteria ticked and the universe choice.
std::string Settings(const std::string& ticked, int universe) {
  return ticked + "\r\n" +
         "\"0\",\"100\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\",\"10\",\"5\",\"25\",\"9\",\"3\","
         "\"3\",\"0\",\"20\"\r\n0,0\r\n0\r\n0\r\n" +
         std::to_string(universe) + ",\"\"\r\n";
}

TEST_F(RoundTrip, LongFileAndPerCodeFolderGiveTheSampleFilesAndTheSameScreening) {
  TempDir from_long, from_folder;
  Import(from_long, ShellQuote(*csv_ / "prices.csv"), "stocks.csv");
  ExpectSameFiles(from_long / "data");
  Import(from_folder, ShellQuote(*csv_ / "codes"), "stocks-sjis.csv");
  ExpectSameFiles(from_folder / "data");
  EXPECT_EQ(ReadFile(from_long / "driver"), "\"data/\"\r\n");

  struct Run {
    std::string ticked;
    int universe;
  } runs[] = {{"0,0,0,0,0,0,0,0,0,0", 2},
              {"1,0,0,0,0,0,0,0,0,0", 0},
              {"0,0,0,0,0,1,0,0,0,0", 9},
              {"0,0,0,0,0,0,1,0,0,0", 12}};
  for (const Run& run : runs) {
    WriteFile(*csv_ / "settings.csv", Settings(run.ticked, run.universe));
    const std::string args = "screen --bar 299 --settings " + ShellQuote(*csv_ / "settings.csv");
    std::string results;
    for (const std::filesystem::path& workdir :
         {sample_->path(), from_long.path(), from_folder.path()}) {
      const auto r = RunCliIn(workdir, args);
      ASSERT_EQ(r.exit_code, 0) << r.err;
      const std::string written = ReadFile(workdir / formats::kResultsFile);
      if (results.empty()) {
        results = written;
        EXPECT_GT(results.size(), 150u) << run.ticked;  // at least one stock passes
      } else {
        EXPECT_EQ(written, results) << workdir << " " << run.ticked << " " << run.universe;
      }
    }
  }
}

// Adding days with --update gives the files of importing all the rows at once: the windows move
// on, the bars of the week and month the cut falls in take the later days (a split among them),
// and only files whose bytes change are rewritten. With the reference index formed from the
// stocks, the index goes on from where it stood.
TEST_F(RoundTrip, UpdateGivesTheFilesOfOneImport) {
  const size_t cut = DayBeforeASplitInsideItsWeek(*history_);
  ASSERT_GT(cut, 0u);
  for (const bool with_index : {true, false}) {
    testing::RowSelection all, before, after;
    if (!with_index) all.leave_out = before.leave_out = after.leave_out = {1001};
    before.last_day = cut;
    after.first_day = cut - 20;  // rows already imported are passed over
    testing::WriteLongPriceCsv(*history_, *csv_ / "all.csv", all);
    testing::WriteLongPriceCsv(*history_, *csv_ / "before.csv", before);
    testing::WriteLongPriceCsv(*history_, *csv_ / "after.csv", after);
    const std::string stocks = " --stocks " + ShellQuote(*csv_ / "stocks.csv");

    TempDir once, updated;
    auto r =
        RunCliIn(once.path(), "import " + ShellQuote(*csv_ / "all.csv") + " --to data" + stocks);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    r = RunCliIn(updated.path(),
                 "import " + ShellQuote(*csv_ / "before.csv") + " --to data" + stocks);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const auto index_before = std::filesystem::last_write_time(updated / "data/INDEX5");
    r = RunCliIn(updated.path(),
                 "import " + ShellQuote(*csv_ / "after.csv") + " --to data --update" + stocks);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("Added the new days"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("dated on or before the last day imported"), std::string::npos) << r.out;

    const auto want = FilesWithBytes(once / "data");
    const auto got = FilesWithBytes(updated / "data");
    ASSERT_EQ(got.size(), want.size());
    for (const auto& [name, bytes] : want) {
      if (name == "import-manifest.txt") continue;
      ASSERT_TRUE(got.count(name)) << name;
      ASSERT_TRUE(got.at(name) == bytes) << name << (with_index ? "" : " (equal-weighted index)");
    }
    EXPECT_EQ(std::filesystem::last_write_time(updated / "data/INDEX5"), index_before);
    EXPECT_NE(want.at("import-manifest.txt")
                  .find(with_index ? "reference-index given" : "reference-index equal-weighted"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace korvane
