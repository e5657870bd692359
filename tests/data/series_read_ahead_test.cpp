#include "data/series_read_ahead.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "data/price_series.h"
#include "tests/support/series_file.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::BarRecord;
using testing::EncodeSeriesFile;
using testing::TempDir;
using testing::WriteFile;

// A whole record of 300 bars whose prices tell the code and period apart.
std::string WholeFile(float code, int period) {
  std::vector<BarRecord> bars(formats::kPriceBarsPerFile);
  for (size_t k = 0; k < bars.size(); ++k) {
    const float price = code + static_cast<float>(period) / 10 + static_cast<float>(k);
    bars[k] = BarRecord{price, price + 1, price - 1, price, 1000.0 + k, 0};
  }
  return EncodeSeriesFile(bars);
}

void WriteSeries(const TempDir& dir, float code, int period, std::string_view bytes) {
  WriteFile(dir / SeriesFilePath(period, code), bytes);
}

// One reader; and every reader started at once, each read counting as slow.
const struct Readers {
  const char* what;
  size_t max;
  std::chrono::microseconds slow_read;
} kReaders[] = {{"one reader", 1, SeriesReadAhead::kSlowRead},
                {"every reader", SeriesReadAhead::kMaxReaders, std::chrono::microseconds(0)}};

class SeriesReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "reads ahead only on two cores";
  }
  TempDir dir_;
};

TEST_F(SeriesReadAheadTest, HandsOverTheBytesOfWholeFilesInOrder) {
  // More stocks than the readers keep ahead, so slots are used again.
  std::vector<float> codes;
  for (int k = 0; k < 80; ++k) {
    const float code = static_cast<float>(1301 + k);
    codes.push_back(code);
    for (const int period : {formats::kWeekly, formats::kDaily}) {
      WriteSeries(dir_, code, period, WholeFile(code, period));
    }
  }
  for (const Readers& readers : kReaders) {
    SeriesReadAhead ahead(dir_.path(), codes, readers.max, readers.slow_read);
    // Time for the readers to fill their slots, so that the first stocks after the one the run
    // reads itself are surely handed over; later ones are handed over or, when the run came
    // first, left to it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int handed_over = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
      for (const int period : {formats::kWeekly, formats::kDaily}) {
        const auto bytes = ahead.Take(i, period, codes[i]);
        if (!bytes) continue;
        ++handed_over;
        EXPECT_EQ(*bytes, WholeFile(codes[i], period)) << readers.what << " " << codes[i];
      }
    }
    EXPECT_GT(handed_over, 0) << readers.what;
  }
}

TEST_F(SeriesReadAheadTest, LeavesEveryFileThatIsNotPlainlyWholeToTheRun) {
  const std::string whole = WholeFile(1400, formats::kDaily);
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"missing", [](const std::filesystem::path&) {}},
      {"fewer bars", [&](const auto& p) { WriteFile(p, whole.substr(0, 26 * 100)); }},
      {"cut inside a bar", [&](const auto& p) { WriteFile(p, whole.substr(0, 26 * 100 + 7)); }},
      {"all zeros",
       [](const auto& p) { WriteFile(p, std::string(formats::kPriceFileSize, '\0')); }},
      {"a folder", [](const auto& p) { std::filesystem::create_directories(p); }},
      {"a FIFO",
       [](const auto& p) {
         std::filesystem::create_directories(p.parent_path());
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       }},
  };
  // Stock 0 the run reads itself; the case under test is stock 1, after a whole stock 2.
  for (const auto& c : cases) {
    TempDir dir;
    const std::vector<float> codes{1301, 1400, 1500};
    for (const float code : {1301.0f, 1500.0f}) {
      WriteFile(dir / SeriesFilePath(formats::kDaily, code), WholeFile(code, formats::kDaily));
    }
    c.make(dir / SeriesFilePath(formats::kDaily, 1400));
    SeriesReadAhead ahead(dir.path(), codes);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let the thread get there first
    EXPECT_FALSE(ahead.Take(1, formats::kDaily, 1400)) << c.what;
    const auto next = ahead.Take(2, formats::kDaily, 1500);
    if (next) {
      EXPECT_EQ(*next, WholeFile(1500, formats::kDaily)) << c.what;
    }
  }
}

TEST_F(SeriesReadAheadTest, WrongCodesAndPassedStocksGetNothing) {
  const std::vector<float> codes{1301, 1302, 1303, 1304};
  for (const float code : codes) {
    WriteSeries(dir_, code, formats::kWeekly, WholeFile(code, formats::kWeekly));
  }
  SeriesReadAhead ahead(dir_.path(), codes);
  EXPECT_FALSE(ahead.Take(1, formats::kWeekly, 9999));  // not the code at that place
  EXPECT_FALSE(ahead.Take(7, formats::kWeekly, 1301));  // past the end
  const auto third = ahead.Take(2, formats::kWeekly, 1303);
  if (third) {
    EXPECT_EQ(*third, WholeFile(1303, formats::kWeekly));
  }
  EXPECT_FALSE(ahead.Take(1, formats::kWeekly, 1302));  // passed already
}

TEST_F(SeriesReadAheadTest, StopsWhenDroppedAtAnyPoint) {
  std::vector<float> codes;
  for (int k = 0; k < 200; ++k) {
    codes.push_back(static_cast<float>(1301 + k));
    WriteSeries(dir_, codes.back(), formats::kWeekly, WholeFile(codes.back(), formats::kWeekly));
  }
  for (const Readers& readers : kReaders) {
    for (const size_t taken : {size_t{0}, size_t{1}, size_t{50}, size_t{199}}) {
      SeriesReadAhead ahead(dir_.path(), codes, readers.max, readers.slow_read);
      for (size_t i = 0; i < taken; ++i) ahead.Take(i, formats::kWeekly, codes[i]);
    }  // each destructor returns: no reader is left waiting for a run that stopped
  }
}

}  // namespace
}  // namespace korvane
