#include "data/price_series.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <random>

#include "base/number_text.h"
#include "tests/support/series_file.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::BarRecord;
using testing::EncodeSeriesFile;
using testing::TempDir;
using testing::WriteFile;

std::vector<BarRecord> FlatBars(int count, float price = 100.0f, double volume = 1000.0) {
  return std::vector<BarRecord>(count, BarRecord{price, price + 1, price - 1, price, volume, 0});
}

TEST(SeriesFilePath, FolderDigitAndStem) {
  const struct {
    int period;
    float code;
    const char* path;
  } cases[] = {
      {1, 7203, "d/7/d7203"},  {2, 1001, "w/1/w1001"}, {1, 7000, "d/6/d7000"},
      {1, 1000, "d/0/d1000"},  {3, 9997, "m/9/m9997"}, {1, 7001, "d/7/d7001"},
      {2, 13010, "w/1/w1301"},
  };
  for (const auto& c : cases) EXPECT_EQ(SeriesFilePath(c.period, c.code), c.path) << c.code;
  EXPECT_EQ(SeriesFilePath(1, NAN), "");
}

TEST(RoundVolume, OneDecimalThroughTheFifteenDigitText) {
  const struct {
    double volume, loaded;
  } cases[] = {
      {1234.56, 1234.6},
      {1234.0, 1234.0},
      {1234.55, 1234.6},
      {1234.45, 1234.5},
      {0.05, 0.1},
      {2.675, 2.7},
      {1234.04, 1234.0},
      {-3.25, -3.3},
      {5e14 + 0.5, 5e14},  // the 15-digit
                           // text has no
                           // decimal left
      {NAN, 0.0},
      {INFINITY, 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(RoundVolume(c.volume), c.loaded) << c.volume;
}

TEST(RoundVolume, AgreesWithTheTextRuleOnRandomVolumes) {
  std::mt19937_64 random(42);
  std::uniform_real_distribution<double> magnitude(0.0, 12.0);
  for (int i = 0; i < 200000; ++i) {
    double volume = std::pow(10.0, magnitude(random));
    if (i % 3 == 0) volume = std::round(volume * 100.0) / 100.0;  // two decimals, many ties
    if (i % 7 == 0) volume = -volume;
    ASSERT_EQ(RoundVolume(volume), RoundOneDecimal(volume)) << FormatDouble(volume);
  }
}

class LoadPriceSeriesTest : public ::testing::Test {
 protected:
  void WriteSeries(const std::string& relative, const std::string& bytes) {
    WriteFile(dir_ / relative, bytes);
  }
  PriceSeries Load(float code, int period = 1) {
    PriceSeries series;
    DataDir data(dir_.path());
    EXPECT_TRUE(LoadPriceSeries(data, period, code, series).ok());
    return series;
  }
  TempDir dir_;
};

TEST_F(LoadPriceSeriesTest, MissingFileReadsAsZerosAndIsNotCreated) {
  PriceSeries series;
  series.LastBar = 250;
  DataDir data(dir_.path());
  EXPECT_TRUE(LoadPriceSeries(data, 1, 7203, series).ok());
  EXPECT_EQ(series.FirstBar, 301.0f);
  EXPECT_EQ(series.LastBar, 250.0f);  // kept from the load before
  EXPECT_EQ(series.Close[1], 0.0f);
  EXPECT_EQ(series.Volume[250], 1.0);  // empty volumes up to the kept LastBar become 1
  EXPECT_EQ(series.Volume[251], 0.0);
  EXPECT_EQ(testing::ListFiles(dir_.path()), "");
}

TEST_F(LoadPriceSeriesTest, LastAndFirstBarsAndEmptyVolumes) {
  std::vector<BarRecord> bars(300);
  for (int k = 21; k <= 290; ++k) bars[k - 1] = {100, 101, 99, 100, 500, 0};
  bars[289].volume = 0;                 // bar 290: empty volume inside
  bars[294] = {100, 0, 99, 100, 7, 0};  // bar 295: open without high is not the last bar
  WriteSeries("d/7/d7203", EncodeSeriesFile(bars));
  const PriceSeries s = Load(7203);
  EXPECT_EQ(s.LastBar, 290.0f);
  EXPECT_EQ(s.FirstBar, 21.0f);
  EXPECT_EQ(s.Volume[290], 1.0);
  EXPECT_EQ(s.Volume[1], 1.0);    // before the first trade, inside 1..LastBar
  EXPECT_EQ(s.Close[20], 0.0f);   // bars before the first real bar copy zeros
  EXPECT_EQ(s.Volume[295], 7.0);  // after LastBar: as read
  EXPECT_EQ(s.Volume[296], 0.0);
}

TEST_F(LoadPriceSeriesTest, MissingBarsTakeThePricesOfTheLastRealBar) {
  auto bars = FlatBars(300);
  bars[99] = {10, 12, 9, 11, 300, 0};  // bar 100
  bars[100] = {};                      // bars 101, 102 missing
  bars[101] = {};
  WriteSeries("D/7/D7203", EncodeSeriesFile(bars));  // upper-case names on disk
  const PriceSeries s = Load(7203);
  for (int k : {101, 102}) {
    EXPECT_EQ(s.Open[k], 10.0f);
    EXPECT_EQ(s.High[k], 12.0f);
    EXPECT_EQ(s.Low[k], 9.0f);
    EXPECT_EQ(s.Close[k], 11.0f);
    EXPECT_EQ(s.Volume[k], 1.0);
  }
  EXPECT_EQ(s.Open[103], 100.0f);
}

TEST_F(LoadPriceSeriesTest, ShortFileAndPartialRecordReadAsZeros) {
  std::string bytes = EncodeSeriesFile(FlatBars(120));
  bytes += EncodeSeriesFile(FlatBars(1)).substr(0, 13);  // half a record
  WriteSeries("d/7/d7203", bytes);
  const PriceSeries s = Load(7203);
  EXPECT_EQ(s.LastBar, 120.0f);
  EXPECT_EQ(s.Open[121], 0.0f);
  EXPECT_EQ(s.Volume[121], 0.0);
}

// A file that ends inside a bar was cut short: it is named, and reads as a short file does. One of
// whole bars is not.
TEST_F(LoadPriceSeriesTest, FileCutInsideABarIsNamed) {
  WriteSeries("d/7/d7203", EncodeSeriesFile(FlatBars(120)) + std::string(13, '\0'));
  WriteSeries("d/7/d7204", EncodeSeriesFile(FlatBars(120)));
  DataDir data(dir_.path());
  PriceSeries s;
  SeriesLoadNotes notes;
  EXPECT_TRUE(LoadPriceSeries(data, 1, 7204, s, &notes).ok());
  EXPECT_EQ(notes.truncated, "");
  EXPECT_TRUE(LoadPriceSeries(data, 1, 7203, s, &notes).ok());
  EXPECT_EQ(s.LastBar, 120.0f);
  EXPECT_EQ(notes.truncated,
            "\"" + (dir_ / "d/7/d7203").string() +
                "\" ends inside a bar (3133 bytes, not a whole number of 26-byte "
                "bars): it was cut short; its bars past the last whole one read as "
                "zeros");
}

// A series file, or a folder on its way, that is there but cannot be read: the stock reads as
// having no bars and the status names the file, or the folder (the same message for every file
// in it). Nothing waits on a FIFO.
TEST_F(LoadPriceSeriesTest, UnreadableFileOrFolderReadsAsZerosAndIsNamed) {
  const struct {
    const char* name;
    std::function<void(const std::filesystem::path& data)> plant;
    const char* message;  // "@": the data directory
    const char* failed;   // what the notes name, below the data directory
  } cases[] = {
      {"file is a folder",
       [](const auto& d) { std::filesystem::create_directories(d / "d/7/d7203"); },
       "\"@/d/7/d7203\" is not a regular file", "d/7/d7203"},
      {"file is a FIFO",
       [](const auto& d) {
         std::filesystem::create_directories(d / "d/7");
         ASSERT_EQ(::mkfifo((d / "d/7/d7203").c_str(), 0644), 0);
       },
       "\"@/d/7/d7203\" is not a regular file", "d/7/d7203"},
      {"file links to a device",
       [](const auto& d) {
         std::filesystem::create_directories(d / "d/7");
         std::filesystem::create_symlink("/dev/zero", d / "d/7/d7203");
       },
       "\"@/d/7/d7203\" is not a regular file", "d/7/d7203"},
      {"folder is a file", [](const auto& d) { WriteFile(d / "d/7", "not a folder"); },
       "folder \"@/d/7\" cannot be read (Not a directory); every series file in it reads as "
       "having no bars",
       "d/7"},
      {"folder above is a file", [](const auto& d) { WriteFile(d / "d", "not a folder"); },
       "folder \"@/d\" cannot be read (Not a directory); every series file in it reads as "
       "having no bars",
       "d"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    c.plant(dir.path());
    WriteFile(dir / "w/7/w7203", EncodeSeriesFile(FlatBars(300)));
    DataDir data(dir.path());
    std::string expected = c.message;
    expected.replace(expected.find('@'), 1, dir.path().string());
    for (float code : {7203.0f, 7204.0f}) {
      PriceSeries s;
      s.Close.fill(5.0f);
      SeriesLoadNotes notes;
      const Status status = LoadPriceSeries(data, 1, code, s, &notes);
      EXPECT_EQ(s.Close[1], 0.0f) << c.name;
      if (code == 7203.0f || c.message[0] == 'f') {
        EXPECT_EQ(status.message(), expected) << c.name;
        EXPECT_EQ(notes.failed, c.failed) << c.name;
      } else {
        EXPECT_TRUE(status.ok()) << c.name << ": " << status.message();  // 7204 is missing
      }
    }
    PriceSeries weekly;  // the other folders are read as ever
    EXPECT_TRUE(LoadPriceSeries(data, 2, 7203, weekly).ok());
    EXPECT_EQ(weekly.LastBar, 300.0f) << c.name;
  }
}

TEST_F(LoadPriceSeriesTest, FolderWithoutPermissionIsNamed) {
  WriteSeries("d/7/d7203", EncodeSeriesFile(FlatBars(300)));
  std::filesystem::permissions(dir_ / "d/7", std::filesystem::perms::none);
  if (::access((dir_ / "d/7").c_str(), R_OK) == 0) {
    std::filesystem::permissions(dir_ / "d/7", std::filesystem::perms::owner_all);
    GTEST_SKIP() << "this user reads folders whatever their permissions say";
  }
  DataDir data(dir_.path());
  PriceSeries s;
  const Status status = LoadPriceSeries(data, 1, 7203, s);
  std::filesystem::permissions(dir_ / "d/7", std::filesystem::perms::owner_all);
  EXPECT_EQ(status.message(), "folder \"" + (dir_ / "d/7").string() +
                                  "\" cannot be read (Permission denied); every series file in "
                                  "it reads as having no bars");
}

TEST_F(LoadPriceSeriesTest, LongerFileReadsOnly300Bars) {
  WriteSeries("w/1/w1001", EncodeSeriesFile(FlatBars(310, 5.0f)));
  const PriceSeries s = Load(1001, 2);
  EXPECT_EQ(s.LastBar, 300.0f);
  EXPECT_EQ(s.Open[301], 0.0f);
}

TEST_F(LoadPriceSeriesTest, ReloadOverwritesEveryBar) {
  WriteSeries("d/7/d7203", EncodeSeriesFile(FlatBars(300, 50.0f)));
  WriteSeries("d/7/d7201", EncodeSeriesFile(FlatBars(100, 60.0f)));
  PriceSeries s;
  DataDir data(dir_.path());
  LoadPriceSeries(data, 1, 7203, s);
  LoadPriceSeries(data, 1, 7201, s);
  EXPECT_EQ(s.LastBar, 100.0f);
  EXPECT_EQ(s.Close[100], 60.0f);
  EXPECT_EQ(s.Close[200], 0.0f);
  EXPECT_EQ(s.Volume[200], 0.0);
}

TEST(AdjustForSplits, DividesEarlierBarsLatestSplitFirst) {
  PriceSeries s;
  for (int k = 1; k <= 300; ++k) s.Open[k] = s.High[k] = s.Low[k] = s.Close[k] = 1000.0f;
  s.LastBar = 300;
  s.SplitPct[200] = 100;
  s.SplitPct[250] = 10;
  AdjustForSplits(s);
  const float both = static_cast<float>(static_cast<float>(1000.0 * (1.0 / 1.1)) * (1.0 / 2.0));
  EXPECT_EQ(s.AdjClose[1], both);
  EXPECT_EQ(s.AdjOpen[199], both);
  EXPECT_EQ(s.AdjHigh[200], static_cast<float>(1000.0 * (1.0 / 1.1)));
  EXPECT_EQ(s.AdjLow[249], static_cast<float>(1000.0 * (1.0 / 1.1)));
  EXPECT_EQ(s.AdjClose[250], 1000.0f);
  EXPECT_EQ(s.AdjClose[300], 1000.0f);
}

TEST(AdjustForSplits, IgnoredAndReversedSplits) {
  const struct {
    int16_t split;
    int bar;
    int last_bar;
    float adjusted_bar1;
  } cases[] = {
      {100, 200, 300, 500.0f},                              // halves every earlier bar
      {100, 290, 280, 1000.0f},                             // after LastBar: ignored
      {-100, 200, 300, 1000.0f},                            // -100 % or less: ignored
      {-150, 200, 300, 1000.0f}, {-50, 200, 300, 2000.0f},  // reverse split doubles earlier prices
      {100, 1, 300, 1000.0f},                               // a split at bar 1 has no earlier bar
  };
  for (const auto& c : cases) {
    PriceSeries s;
    for (int k = 1; k <= 300; ++k) s.Open[k] = s.High[k] = s.Low[k] = s.Close[k] = 1000.0f;
    s.LastBar = static_cast<float>(c.last_bar);
    s.SplitPct[c.bar] = c.split;
    AdjustForSplits(s);
    EXPECT_EQ(s.AdjClose[1], c.adjusted_bar1) << c.split << " at " << c.bar;
    EXPECT_EQ(s.AdjClose[300], 1000.0f);
  }
}

TEST(ParsePriceSeries, AnyBytesAreSafe) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 9000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    PriceSeries s;
    ParsePriceSeries(bytes, s);
    AdjustForSplits(s);
    EXPECT_GE(s.first_bar(), 1);
    EXPECT_LE(s.first_bar(), 301);
    EXPECT_LE(s.last_bar(), 300);
  }
}

}  // namespace
}  // namespace korvane
