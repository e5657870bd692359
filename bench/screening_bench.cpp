// Full screening runs over the whole sample market (about 3,900 stocks, universe choice 0), from
// the calendar load to the results file, as one `korvane-cli screen` does after start-up: with the
// engine a run uses (only the bars the run reads) and with the plain reference it is checked
// against. `korvane-cli bench` sets the same runs against the bare reading of the series files.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "data/driver_file.h"
#include "data/formats.h"
#include "data/market.h"
#include "data/trading_calendar.h"
#include "reference/screening.h"
#include "samplemarket/sample_market.h"
#include "screening/screening_run.h"

namespace korvane {
namespace {

// The sample market written once into a temporary working directory.
class Sample {
 public:
  Sample() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    workdir_ = pattern;
    auto written = WriteSampleMarket(workdir_, SampleMarketOptions{});
    if (!written.ok()) throw std::runtime_error(written.status().message());
    data_ = ReadDriverFile(workdir_).value();
  }
  ~Sample() {
    std::error_code ec;
    std::filesystem::remove_all(workdir_, ec);
  }

  const std::filesystem::path& workdir() const { return workdir_; }
  const std::filesystem::path& data() const { return data_; }

 private:
  std::filesystem::path workdir_;
  std::filesystem::path data_;
};

const Sample& TheSample() {
  static const Sample sample;
  return sample;
}

void Screen(benchmark::State& state, const ScreeningSettings& settings, bool reference = false) {
  const Sample& sample = TheSample();
  const FixedScreeningInputs inputs(settings);
  int examined = 0;
  size_t passed = 0;
  for (auto _ : state) {
    // A fresh directory listing and calendar load, as every program start has.
    auto market = OpenMarket(sample.workdir());
    if (!market.ok()) {
      state.SkipWithError(market.status().message().c_str());
      return;
    }
    ScreeningSetup setup;
    setup.market = &*market;
    setup.screen_bar = market->default_screen_bar;
    setup.engine = reference ? &reference::Engine() : nullptr;
    auto outcome = RunScreening(setup, inputs, ScreeningCallbacks{});
    if (!outcome.ok() || !outcome->write_status.ok()) {
      state.SkipWithError("the run failed");
      return;
    }
    examined = outcome->examined;
    passed = outcome->rows.size();
  }
  state.counters["examined"] = examined;
  state.counters["passed"] = static_cast<double>(passed);
  state.SetItemsProcessed(state.iterations() * examined);
}

void BM_ScreenWholeMarketDefaultCriteria(benchmark::State& state) {
  ScreeningSettings settings;
  settings.universe.choice = kUniverseAllStocks;
  Screen(state, settings);
}
BENCHMARK(BM_ScreenWholeMarketDefaultCriteria)->Unit(benchmark::kMillisecond);

void BM_ScreenWholeMarketDefaultCriteriaReference(benchmark::State& state) {
  ScreeningSettings settings;
  settings.universe.choice = kUniverseAllStocks;
  Screen(state, settings, /*reference=*/true);
}
BENCHMARK(BM_ScreenWholeMarketDefaultCriteriaReference)->Unit(benchmark::kMillisecond);

void BM_ScreenWholeMarketAllCriteria(benchmark::State& state) {
  ScreeningSettings settings;
  settings.universe.choice = kUniverseAllStocks;
  settings.switches.ticked.fill(true);
  settings.switches.band_fell_below_one_sigma = true;
  settings.switches.band_between_one_sigma_and_middle = true;
  // Keep every trading index, so that the daily criteria all run.
  settings.parameters[Parameter::kTradingIndexHigh] = "100";
  Screen(state, settings);
}
BENCHMARK(BM_ScreenWholeMarketAllCriteria)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvane
