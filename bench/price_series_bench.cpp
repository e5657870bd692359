// Loading every daily and weekly series of a market, beside a baseline that only reads the same
// files' bytes. The market is the working directory named by KORVANE_BENCH_MARKET (default
// "sample", as written by `korvane-cli sample-data sample`).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "data/data_dir.h"
#include "data/driver_file.h"
#include "data/price_series.h"

namespace korvane {
namespace {

struct Market {
  std::filesystem::path data;
  std::vector<float> codes;        // every code with a daily or weekly file
  std::vector<std::string> files;  // every daily and weekly file
};

const Market& TheMarket() {
  static const Market market = [] {
    Market m;
    const char* workdir = std::getenv("KORVANE_BENCH_MARKET");
    auto data = ReadDriverFile(workdir ? workdir : "sample");
    if (!data.ok()) return m;
    m.data = *data;
    for (const char* period : {"d", "w"}) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::recursive_directory_iterator(m.data / period, ec)) {
        if (!entry.is_regular_file()) continue;
        m.files.push_back(entry.path().string());
        if (*period == 'd')
          m.codes.push_back(std::stof(entry.path().filename().string().substr(1)));
      }
    }
    return m;
  }();
  return market;
}

void BM_ReadBytesOnly(benchmark::State& state) {
  const Market& market = TheMarket();
  if (market.files.empty())
    return state.SkipWithError("no market: run korvane-cli sample-data sample");
  char buffer[8192];
  for (auto _ : state) {
    for (const auto& file : market.files) {
      const int fd = ::open(file.c_str(), O_RDONLY);
      benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
      ::close(fd);
    }
  }
  state.counters["files"] = static_cast<double>(market.files.size());
}
BENCHMARK(BM_ReadBytesOnly)->Unit(benchmark::kMillisecond);

// The same reads in the order a screening run makes them: weekly then daily, stock by stock.
void BM_ReadBytesInRunOrder(benchmark::State& state) {
  const Market& market = TheMarket();
  if (market.files.empty())
    return state.SkipWithError("no market: run korvane-cli sample-data sample");
  std::vector<std::string> paths;
  for (float code : market.codes) {
    for (int period : {2, 1})
      paths.push_back((market.data / SeriesFilePath(period, code)).string());
  }
  char buffer[8192];
  for (auto _ : state) {
    for (const auto& path : paths) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0) continue;
      benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
      ::close(fd);
    }
  }
}
BENCHMARK(BM_ReadBytesInRunOrder)->Unit(benchmark::kMillisecond);

void BM_LoadAndAdjustDailyAndWeekly(benchmark::State& state) {
  const Market& market = TheMarket();
  if (market.files.empty())
    return state.SkipWithError("no market: run korvane-cli sample-data sample");
  PriceSeries series;
  for (auto _ : state) {
    DataDir dir(market.data);  // a fresh directory cache per run, as a screening run has
    for (float code : market.codes) {
      for (int period : {2, 1}) {
        LoadPriceSeries(dir, period, code, series);
        AdjustForSplits(series);
        benchmark::DoNotOptimize(series.AdjClose[300]);
      }
    }
  }
  state.counters["stocks"] = static_cast<double>(market.codes.size());
}
BENCHMARK(BM_LoadAndAdjustDailyAndWeekly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane
