#pragma once

#include <cstdint>
#include <filesystem>

#include "base/status.h"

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

}  // namespace korvane
