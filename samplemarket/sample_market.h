#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"
#include "marketfiles/series_bars.h"

namespace korvane {

// A whole sample market in the layout of the market-data package, for trying Korvane without real
// data. The same options always give the same bytes.
struct SampleMarketOptions {
  int stocks = 3900;  // stocks with codes 1301 to 9997; the market indices come on top
  uint64_t seed = 1;
};

inline constexpr int kSampleMinStocks = 20;  // room for every planted case
inline constexpr int kSampleMaxStocks = 8000;
inline constexpr char kSampleDataFolder[] = "data";
// The plain-text list of the planted cases (splits, suspensions, late listings...) with their codes
// and bars; its presence marks a folder as a sample that may be written over.
inline constexpr char kSampleManifestFile[] = "sample-manifest.txt";

// What WriteSampleMarket wrote.
struct SampleMarketSummary {
  std::filesystem::path data_dir;  // <workdir>/data
  int stocks = 0;                  // stocks written, codes 1301 and up
  int indices = 0;                 // series with codes below 1301
  int files = 0;                   // files written, the working directory's included
  int my_fund_files = 0;           // INPTMP1, INPTMP2, ...
  bool replaced_previous = false;  // an earlier sample in `workdir` was written over
};

// Writes a working directory into `workdir` (created when missing): the data directory "data/"
// (series files of every stock and index for the three periods, the calendars, INDEX1 to INDEX9,
// the code tables), the file "driver" naming it, the my-fund files INPTMP1 to INPTMP3 and the
// manifest. Refuses, naming the path and writing nothing, when `workdir` holds a non-empty data
// folder, a "driver" or a my-fund file of its own and no manifest of an earlier sample; an earlier
// sample's data folder is removed and written afresh.
StatusOr<SampleMarketSummary> WriteSampleMarket(const std::filesystem::path& workdir,
                                                const SampleMarketOptions& options);

// The whole daily path the generator draws for a market, from which its weekly and monthly bars
// are formed: for exporting the sample as daily rows.
struct SampleSeriesHistory {
  int code = 0;
  std::string name;             // the 16 name bytes: CP932, filled up with blanks
  std::vector<SeriesBar> days;  // one per trading day; the zero bar on a day without trading
  bool weekly_file = true;      // false for the stock whose weekly file is left out
};
struct SampleMarketHistory {
  std::vector<int> days;                    // every trading day drawn, YYYYMMDD, oldest first
  std::vector<SampleSeriesHistory> series;  // the indices, then the stocks, ascending codes
  std::vector<std::pair<std::string, std::vector<int>>> tables;  // code table file, codes
};

// The daily history behind WriteSampleMarket(options): the series files it writes hold bars of
// exactly these days.
StatusOr<SampleMarketHistory> SampleDailyHistory(const SampleMarketOptions& options);

}  // namespace korvane
