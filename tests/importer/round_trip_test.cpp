// The sample market's daily history, exported to CSV and imported again, gives the sample's files
// byte for byte, and screening both gives the same results file.

#include <gtest/gtest.h>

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

using testing::ListFiles;
using testing::ReadFile;
using testing::RunCli;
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
  }
  static void TearDownTestSuite() {
    delete csv_;
    delete sample_;
  }

  // Imports `sources` with `stocks` into `workdir`/data, writing the driver there.
  static void Import(const TempDir& workdir, const std::string& sources,
                     const std::string& stocks) {
    const auto r = RunCli(workdir.path(), "import " + sources + " --to data --stocks " +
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
      ASSERT_EQ(ReadFile(imported / name), ReadFile(sample / name)) << name;
    }
    std::filesystem::remove(imported / extra_weekly);
  }

  static TempDir* sample_;
  static TempDir* csv_;
  static int no_weekly_code_;
};

TempDir* RoundTrip::sample_ = nullptr;
TempDir* RoundTrip::csv_ = nullptr;
int RoundTrip::no_weekly_code_ = 0;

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
      const auto r = RunCli(workdir, args);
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

}  // namespace
}  // namespace korvane
