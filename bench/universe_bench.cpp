// Universe builds over a market-sized data directory: about 3,900 stocks in INDEX1 to INDEX9.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "data/universe_builder.h"

namespace korvane {
namespace {

// A temporary data directory with nine slots in twenty of INDEX1 to INDEX9 taken from code 1301 on
// (about 3,900 stocks) and the table "T0Code.Tbl" listing all of them, ten to a line.
class Market {
 public:
  Market() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    std::string table;
    for (int digit = 1; digit <= 9; ++digit) {
      std::string bytes(1000 * 20, '\0');
      for (int record = 1; record <= 1000; ++record) {
        const int code = digit * 1000 + record;
        if (code < 1301 || code % 20 >= 9) continue;
        StockEntry entry;
        entry.code = static_cast<float>(code);
        const std::string name = "Stock " + std::to_string(code);
        std::memcpy(entry.name.data(), name.data(), name.size());
        bytes.replace((record - 1) * 20, 20, entry.ToBytes());
        table += std::to_string(code) + (++stocks_ % 10 == 0 ? "\r\n" : ",");
      }
      Write("INDEX" + std::to_string(digit), bytes);
    }
    Write("T0Code.Tbl", table);
  }
  ~Market() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::filesystem::path& root() const { return root_; }
  int stocks() const { return stocks_; }

 private:
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream out(root_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::filesystem::path root_;
  int stocks_ = 0;
};

const Market& TheMarket() {
  static const Market market;
  return market;
}

void Build(benchmark::State& state, int choice, bool progress = true) {
  const Market& market = TheMarket();
  size_t shown = 0;
  UniverseCallbacks callbacks;
  if (progress) callbacks.progress = [&shown](const std::string& line) { shown += line.size(); };
  for (auto _ : state) {
    DataDir data(market.root());  // a fresh directory listing per build, as each run has
    const UniverseResult result = BuildUniverse(data, market.root(), {choice, ""}, callbacks);
    if (result.count != market.stocks()) state.SkipWithError("wrong record count");
    benchmark::DoNotOptimize(shown);
  }
  state.counters["records"] = market.stocks();
  state.SetItemsProcessed(state.iterations() * market.stocks());
}

void BM_BuildAllStocks(benchmark::State& state) { Build(state, 0); }
BENCHMARK(BM_BuildAllStocks)->Unit(benchmark::kMillisecond);

// The same without a progress line, to show what the lines cost.
void BM_BuildAllStocksQuietly(benchmark::State& state) { Build(state, 0, false); }
BENCHMARK(BM_BuildAllStocksQuietly)->Unit(benchmark::kMillisecond);

void BM_BuildFromCodeTable(benchmark::State& state) { Build(state, 1); }
BENCHMARK(BM_BuildFromCodeTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane
