// Importing a whole market from one long CSV file (3,900 codes x 300 days), against reading the
// file's bytes alone, and adding one more day to such an import with --update. After the
// benchmarks the program prints the ratios of the medians: import to reading, update to import.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "importer/import_prices.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr int kCodes = 3900;
constexpr int kDays = 300;

// A folder with the CSV file, made once and removed at the end.
class Fixture {
 public:
  Fixture() {
    root_ = fs::temp_directory_path() / ("korvane-import-bench-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    std::string csv = "Date,Code,Open,High,Low,Close,Volume,AdjustmentFactor\n";
    csv.reserve(size_t{70} * kCodes * kDays);
    // Weekdays ending on Friday 2026-12-11, prices drawn from a small generator.
    std::vector<int> days;
    for (int d = DaysFromCivil(2026, 12, 11); days.size() < kDays + 1; --d) {
      if (Weekday(d) != 0 && Weekday(d) != 6) days.insert(days.begin(), d);
    }
    uint64_t state = 12345;
    auto next = [&state] {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      return static_cast<int>(state >> 40);
    };
    std::vector<int> price(kCodes);
    for (int c = 0; c < kCodes; ++c) price[c] = 200 + next() % 5000;
    char line[128];
    std::string next_day = csv;  // the header
    for (int day : days) {
      const int ymd = Yyyymmdd(day);
      const bool last = day == days.back();
      for (int c = 0; c < kCodes; ++c) {
        int& p = price[c];
        const int open = p;
        p = std::max(10, p + next() % 41 - 20);
        const int high = std::max(open, p) + next() % 10;
        const int low = std::max(1, std::min(open, p) - next() % 10);
        std::snprintf(line, sizeof line, "%04d-%02d-%02d,%d,%d,%d,%d,%d.5,%d00,1\n", ymd / 10000,
                      ymd / 100 % 100, ymd % 100, 1301 + c * 2, open, high, low, p,
                      1 + next() % 5000);
        (last ? next_day : csv) += line;
      }
    }
    WriteFileAtomically(csv_file(), csv);
    WriteFileAtomically(next_day_file(), next_day);
    bytes_ = csv.size();
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path csv_file() const { return root_ / "prices.csv"; }
  fs::path next_day_file() const { return root_ / "next-day.csv"; }
  fs::path data_dir() const { return root_ / "data"; }
  size_t bytes() const { return bytes_; }

 private:
  fs::path root_;
  size_t bytes_ = 0;
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_ReadCsvBytes(benchmark::State& state) {
  const Fixture& f = TheFixture();
  for (auto _ : state) {
    auto bytes = ReadWholeFile(f.csv_file(), size_t{2} << 30);  // as the import reads a source
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes()));
}
BENCHMARK(BM_ReadCsvBytes)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// A fresh import into an empty folder: reading, checking and gathering the rows, forming the
// three periods and writing every file, flushed to the disk.
void BM_ImportLongCsv(benchmark::State& state) {
  const Fixture& f = TheFixture();
  ImportOptions options;
  options.sources = {f.csv_file()};
  options.data_dir = f.data_dir();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(f.data_dir());
    state.ResumeTiming();
    const ImportOutcome outcome = ImportPrices(options, {});
    if (!outcome.status.ok()) state.SkipWithError(outcome.status.message().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.bytes()));
  state.counters["codes"] = kCodes;
  state.counters["days"] = kDays;
}
BENCHMARK(BM_ImportLongCsv)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

// Adding one day to an import of the 300 days before it: every code's daily file and most weekly
// and monthly files change and are written over the old ones.
void BM_UpdateOneDay(benchmark::State& state) {
  const Fixture& f = TheFixture();
  ImportOptions options;
  options.sources = {f.csv_file()};
  options.data_dir = f.data_dir();
  ImportOptions update = options;
  update.sources = {f.next_day_file()};
  update.update = true;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(f.data_dir());
    if (!ImportPrices(options, {}).status.ok()) state.SkipWithError("the import failed");
    state.ResumeTiming();
    const ImportOutcome outcome = ImportPrices(update, {});
    if (!outcome.status.ok()) state.SkipWithError(outcome.status.message().c_str());
  }
  state.counters["codes"] = kCodes;
}
BENCHMARK(BM_UpdateOneDay)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// Collects the medians to print the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name != "median") continue;
      const double ms = run.GetAdjustedRealTime();
      if (run.run_name.function_name == "BM_ReadCsvBytes") read_ms_ = ms;
      if (run.run_name.function_name == "BM_ImportLongCsv") import_ms_ = ms;
      if (run.run_name.function_name == "BM_UpdateOneDay") update_ms_ = ms;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    if (read_ms_ > 0 && import_ms_ > 0) {
      std::printf("csv bytes: %zu\nread median: %.1f ms\nimport median: %.1f ms\nratio: %.2f\n",
                  TheFixture().bytes(), read_ms_, import_ms_, import_ms_ / read_ms_);
    }
    if (import_ms_ > 0 && update_ms_ > 0) {
      std::printf("update median: %.1f ms\nupdate to import: %.2f\n", update_ms_,
                  update_ms_ / import_ms_);
    }
  }

 private:
  double read_ms_ = 0, import_ms_ = 0, update_ms_ = 0;
};

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  korvane::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
