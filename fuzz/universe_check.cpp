#include "fuzz/universe_check.h"

#include <cstdio>
#include <cstdlib>

#include "data/price_series.h"
#include "data/stock_entry.h"
#include "fuzz/fuzz_support.h"
#include "samplemarket/sample_market.h"

namespace korvane::fuzz {

const std::filesystem::path& SampleWorkdir() {
  static const std::filesystem::path workdir = [] {
    const std::filesystem::path dir = ScratchDir() / "market";
    SampleMarketOptions options;
    options.stocks = kSampleMinStocks;
    const auto written = WriteSampleMarket(dir, options);
    if (!written.ok()) {
      std::fprintf(stderr, "cannot write the sample market: %s\n",
                   written.status().message().c_str());
      std::abort();
    }
    return dir;
  }();
  return workdir;
}

void BuildAndCheckUniverse(const UniverseRequest& request) {
  const std::filesystem::path& workdir = SampleWorkdir();
  const DataDir data(workdir / kSampleDataFolder);
  int failures = 0;
  UniverseCallbacks callbacks;
  int progress_lines = 0;
  callbacks.progress = [&](const std::string& line) {
    Check(!line.empty(), "a progress line is not empty");
    ++progress_lines;
  };
  callbacks.failure = [&](const UniverseFailure& failure) {
    ++failures;
    Check(failure.number == kUniverseErrorBadChoice || failure.number == kUniverseErrorNotANumber ||
              failure.number == kUniverseErrorFileNotFound ||
              failure.number == kUniverseErrorFileAccess ||
              failure.number == kUniverseErrorPathNotFound,
          "a failure has one of the known numbers");
    Check(!failure.detail.empty() && !failure.message.empty(), "a failure says why");
  };
  const UniverseResult result = BuildUniverse(data, workdir, request, callbacks);
  Check(failures == (result.failed ? 1 : 0), "a failed build reports one failure");
  Check(progress_lines == result.count, "every record written is reported");

  const std::vector<StockEntry> entries = ReadUniverseFile(result.file);
  Check(static_cast<int>(entries.size()) == result.count,
        "the work file holds the records counted");
  IndexFiles index(data);
  for (const StockEntry& entry : entries) {
    Check(entry.code != 0.0f, "no record is an empty slot");
    const auto slot = SlotOfCode(entry.code);
    if (request.choice != kUniverseAllStocks) {
      // A looked-up code names its own slot; choice 0 takes the slots as they come.
      Check(slot.has_value(), "a looked-up code has a slot");
      const auto found = LookupStockEntry(index, entry.code);
      Check(found.ok() && found->code == entry.code, "a looked-up code is found again");
    }
    // The run loads the series of every code from 1301 on; the periods differ only in a letter.
    if (entry.code >= 1301.0f) SeriesFilePath(1, entry.code);
  }
}

}  // namespace korvane::fuzz
