#include "tests/support/generated_market.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "data/data_dir.h"
#include "data/formats.h"
#include "data/price_series.h"
#include "samplemarket/sample_market.h"
#include "tests/support/series_file.h"

namespace korvane::testing {
namespace {

// Rewrites the series file of `code` for `period` after `change` has edited its bars.
template <class Change>
void Rewrite(const std::filesystem::path& data, int period, float code, Change change) {
  const DataDir dir(data);
  PriceSeries s;
  EXPECT_TRUE(LoadPriceSeries(dir, period, code, s).ok());
  std::vector<BarRecord> bars(300);
  for (int j = 1; j <= 300; ++j) {
    bars[j - 1] = {s.Open[j], s.High[j], s.Low[j], s.Close[j], s.Volume[j], s.SplitPct[j]};
  }
  change(bars);
  WriteFile(data / SeriesFilePath(period, code), EncodeSeriesFile(bars));
}

}  // namespace

GeneratedMarket::GeneratedMarket() {
  SampleMarketOptions options;
  options.stocks = 240;
  options.seed = 5;
  auto written = WriteSampleMarket(temp_.path(), options);
  EXPECT_TRUE(written.ok()) << written.status().message();
  data_ = temp_ / kSampleDataFolder;
  std::vector<int> codes;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data_)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 5 && name[0] == 'd') codes.push_back(std::stoi(name.substr(1)));
  }
  std::sort(codes.begin(), codes.end());
  int rewritten = 0;
  for (size_t k = 30; k < codes.size() && rewritten < 12; k += 17, ++rewritten) {
    const float code = static_cast<float>(codes[k]);
    carried_.push_back(codes[k]);
    // Daily bars end at a LastBar between 40 and 290; the closes go on without opens.
    const int daily_last = 40 + 23 * rewritten;
    Rewrite(data_, formats::kDaily, code, [&](std::vector<BarRecord>& bars) {
      for (int j = daily_last + 1; j <= 300; ++j) bars[j - 1].open = 0;
    });
    // Weekly bars end at 250 plus a little: the screening week lies after them.
    if (rewritten % 2 == 0) {
      const int weekly_last = 250 + rewritten;
      Rewrite(data_, formats::kWeekly, code, [&](std::vector<BarRecord>& bars) {
        for (int j = weekly_last + 1; j <= 300; ++j) bars[j - 1] = {};
      });
    }
  }
}

}  // namespace korvane::testing
