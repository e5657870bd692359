#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/backtest.h"
#include "base/cp932.h"
#include "base/file_io.h"
#include "base/message_text.h"
#include "cli/bench_import.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "data/driver_file.h"
#include "data/formats.h"
#include "data/market.h"
#include "data/price_series.h"
#include "data/trading_calendar.h"
#include "reference/screening.h"
#include "screening/screening_run.h"
#include "settings/settings_file.h"

namespace korvane::cli {
namespace {

struct BenchOptions {
  std::optional<std::string> workdir;
  int repeat = 7;
  bool cold = false;
};

void Error(const std::string& message) {
  std::fprintf(stderr, "korvane-cli bench: %s\n", message.c_str());
}

// The series files of the weekly and daily folders ("w" and "d", any letter case), in listing
// order.
std::vector<std::string> SeriesFiles(const DataDir& data) {
  std::vector<std::string> files;
  for (const char* period : {"w", "d"}) {
    const auto folder = data.Find(period);
    if (!folder) continue;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(*folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_regular_file(ec)) files.push_back(it->path().string());
    }
  }
  return files;
}

// Opens, reads and closes every file, nothing else: the bytes a series file holds (a full file in
// one read, as the loader reads it); the bytes read.
long long ReadEveryFile(const std::vector<std::string>& files) {
  char buffer[formats::kPriceFileSize];
  long long total = 0;
  for (const std::string& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    size_t size = 0;
    while (size < sizeof buffer) {
      const ssize_t n = ::read(fd, buffer + size, sizeof buffer - size);
      if (n <= 0) break;
      size += static_cast<size_t>(n);
    }
    total += static_cast<long long>(size);
    ::close(fd);
  }
  return total;
}

// The working directory the runs write their results into, removed at the end.
class TempWorkdir {
 public:
  TempWorkdir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempWorkdir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct RunResult {
  Status status;
  double seconds = 0;
  int examined = 0;
  size_t passed = 0;
  std::string results;  // the bytes of Zarek8.TXT
};

// One whole run as `korvane-cli screen` makes it: the working directory opened afresh (driver, data
// directory, calendars), the universe build, the walk and the results file. Progress is not shown,
// as when stderr is not a terminal.
RunResult Screen(const std::filesystem::path& workdir, const ScreeningSettings& settings,
                 const ScreeningEngine* engine) {
  RunResult result;
  const FixedScreeningInputs inputs(settings);
  const double start = Now();
  auto market = OpenMarketSayingWaits(workdir);
  if (!market.ok()) {
    result.status = market.status();
    return result;
  }
  ScreeningSetup setup;
  setup.market = &*market;
  setup.screen_bar = market->default_screen_bar;
  setup.engine = engine;
  ScreeningCallbacks callbacks;
  callbacks.yield = [](int, int) { return true; };
  auto outcome = RunScreening(setup, inputs, callbacks);
  result.seconds = Now() - start;
  if (!outcome.ok()) {
    result.status = outcome.status();
    return result;
  }
  if (!outcome->write_status.ok()) {
    result.status = outcome->write_status;
    return result;
  }
  result.examined = outcome->examined;
  result.passed = outcome->rows.size();
  auto bytes = ReadWholeFile(outcome->results_file, kMaxResultsFileSize);
  if (!bytes.ok()) {
    result.status = bytes.status();
    return result;
  }
  result.results = std::move(*bytes);
  return result;
}

// The high-water mark of the process's resident memory, in KiB.
long PeakResidentKib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// The bars of the timed backtest: the last ones of the calendar.
constexpr int kBacktestBars = 250;

struct BacktestRun {
  Status status;
  double seconds = 0;
};

// A backtest as `korvane-cli backtest` makes it: the working directory opened afresh, then every
// one of the last kBacktestBars bars screened and followed.
BacktestRun Backtest(const std::filesystem::path& workdir, const ScreeningSettings& settings) {
  BacktestRun result;
  const double start = Now();
  auto market = OpenMarketSayingWaits(workdir);
  if (!market.ok()) {
    result.status = market.status();
    return result;
  }
  BacktestOptions options;
  options.to_bar = market->default_screen_bar;
  options.from_bar = std::max(1, options.to_bar - kBacktestBars + 1);
  options.keep_hits = false;
  auto backtest = RunBacktest(*market, settings, options);
  result.seconds = Now() - start;
  if (!backtest.ok()) result.status = backtest.status();
  return result;
}

// Drops the page cache (clean pages only: dirty ones are written first). Needs root; the reason
// when it cannot.
std::optional<std::string> DropPageCache() {
  ::sync();
  const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::string("dropping the page cache needs root");
  const bool written = ::write(fd, "3\n", 2) == 2;
  ::close(fd);
  if (!written) return std::string("the page cache cannot be dropped here");
  return std::nullopt;
}

struct ColdFigures {
  Status status;
  std::optional<std::string> skipped;  // why the cold figures were not measured
  double read = 0;                     // (a) from a cold page cache
  double run = 0;                      // (b) from a cold page cache
};

// Whole runs with the default criteria, each after dropping the page cache, against reading
// every series file after dropping it.
ColdFigures BenchCold(const std::filesystem::path& workdir, const ScreeningSettings& settings,
                      const std::vector<std::string>& files, int rounds) {
  ColdFigures figures;
  std::vector<double> read, run;
  for (int r = 0; r < rounds; ++r) {
    if ((figures.skipped = DropPageCache())) return figures;
    const double start = Now();
    ReadEveryFile(files);
    read.push_back(Now() - start);
    if ((figures.skipped = DropPageCache())) return figures;
    const RunResult result = Screen(workdir, settings, nullptr);
    if (!result.status.ok()) {
      figures.status = result.status;
      return figures;
    }
    run.push_back(result.seconds);
  }
  figures.read = Median(read);
  figures.run = Median(run);
  return figures;
}

ExitStatus RunBench(const BenchOptions& options, const GlobalOptions& global) {
  auto data_path = ReadDriverFile(Workdir(options.workdir, global));
  if (!data_path.ok()) {
    Error(data_path.status().message());
    return kExitUsage;
  }
  std::error_code ec;
  std::filesystem::path data_dir = std::filesystem::weakly_canonical(*data_path, ec);
  if (ec) data_dir = std::filesystem::absolute(*data_path);
  const TempWorkdir temp;
  if (temp.path().empty()) {
    Error("cannot make a temporary working directory");
    return kExitUsage;
  }
  // A driver of its own that names the market's data directory, so that the runs write their
  // results file into the temporary directory and nothing but KENKUBUN.TBL into the market.
  auto driver_item = EncodeCp932(data_dir.string() + "/");
  if (!driver_item.ok()) {
    Error(driver_item.status().message());
    return kExitUsage;
  }
  const Status driver_written =
      WriteFileAtomically(temp.path() / formats::kDriverFile, "\"" + *driver_item + "\"\r\n");
  if (!driver_written.ok()) {
    Error(driver_written.message());
    return kExitUsage;
  }
  const auto run_data = ReadDriverFile(temp.path());
  if (!run_data.ok()) {
    Error(run_data.status().message());
    return kExitUsage;
  }

  const std::vector<std::string> files = SeriesFiles(DataDir(*run_data));
  if (files.empty()) {
    Error(QuotePath(data_dir) + " holds no weekly or daily series files");
    return kExitUsage;
  }

  ScreeningSettings defaults;
  defaults.universe.choice = kUniverseAllStocks;
  ScreeningSettings every = defaults;
  every.switches.ticked.fill(true);
  every.switches.band_fell_below_one_sigma = every.switches.band_between_one_sigma_and_middle =
      true;
  // Every trading index is in range, so every stock meets the daily criteria.
  every.parameters[Parameter::kTradingIndexHigh] = "100";

  // One untimed round warms the page cache and checks that both engines write the same bytes.
  std::printf("series files: %zu in the weekly and daily folders of %s\n", files.size(),
              data_dir.c_str());
  ReadEveryFile(files);
  for (const ScreeningSettings* settings : {&defaults, &every}) {
    const RunResult engine = Screen(temp.path(), *settings, nullptr);
    const RunResult plain = Screen(temp.path(), *settings, &reference::Engine());
    for (const RunResult* run : {&engine, &plain}) {
      if (!run->status.ok()) {
        Error(run->status.message());
        return kExitFailure;
      }
    }
    if (engine.results != plain.results) {
      Error(std::string("the results of the ") + (settings == &defaults ? "default" : "all") +
            "-criteria run differ from the plain reference's");
      return kExitFailure;
    }
    std::printf(
        "%s: %d stocks examined, %zu passed; results identical to the "
        "plain reference (%.1f ms)\n",
        settings == &defaults ? "default criteria" : "every criterion", engine.examined,
        engine.passed, plain.seconds * 1e3);
  }

  std::vector<double> floor, default_run, all_run, backtest_run;
  // The process's high-water mark of resident memory (getrusage's ru_maxrss), before and after
  // the first backtest: the backtest needs more memory than anything before it, so the mark after
  // it is the backtest's peak.
  long peak_before_kib = 0, peak_after_kib = 0;
  for (int r = 0; r < options.repeat; ++r) {
    const double start = Now();
    ReadEveryFile(files);
    floor.push_back(Now() - start);
    if (r == 0) peak_before_kib = PeakResidentKib();
    const BacktestRun backtest = Backtest(temp.path(), every);
    if (r == 0) peak_after_kib = PeakResidentKib();
    if (!backtest.status.ok()) {
      Error(backtest.status.message());
      return kExitFailure;
    }
    backtest_run.push_back(backtest.seconds);
    for (auto [settings, times] :
         {std::pair{&defaults, &default_run}, std::pair{&every, &all_run}}) {
      const RunResult run = Screen(temp.path(), *settings, nullptr);
      if (!run.status.ok()) {
        Error(run.status.message());
        return kExitFailure;
      }
      times->push_back(run.seconds);
    }
  }
  const double a = Median(floor), b = Median(default_run), c = Median(all_run);
  const double d = Median(backtest_run);
  std::printf("medians of %d rounds:\n", options.repeat);
  std::printf("  (a) open, read and close every series file: %.2f ms (%.2f us a file)\n", a * 1e3,
              a * 1e6 / static_cast<double>(files.size()));
  std::printf("  (b) run with the default criteria:          %.2f ms\n", b * 1e3);
  std::printf("  (c) run with every criterion ticked:        %.2f ms\n", c * 1e3);
  std::printf("  (d) backtest of the last %d bars, every criterion ticked: %.2f ms\n",
              kBacktestBars, d * 1e3);
  std::printf(
      "peak resident memory (ru_maxrss of the process): %.1f MB before the backtest, "
      "%.1f MB after it\n",
      static_cast<double>(peak_before_kib) / 1024, static_cast<double>(peak_after_kib) / 1024);
  const int import_rounds = std::min(options.repeat, kImportRounds);
  const ImportFigures import = BenchImport(temp.path(), import_rounds);
  if (!import.status.ok()) {
    Error(import.status.message());
    return kExitFailure;
  }
  std::printf("medians of %d rounds, the default sample market's daily prices (%.1f MB of CSV):\n",
              import_rounds, static_cast<double>(import.bytes) / 1e6);
  std::printf("  (e) read the CSV's bytes:                   %.2f ms\n", import.read * 1e3);
  std::printf("  (f) import it into an empty folder:         %.2f ms\n", import.fresh * 1e3);
  std::printf("  (g) --update adding its last day:           %.2f ms\n", import.update * 1e3);
  std::optional<ColdFigures> cold;
  if (options.cold) {
    cold = BenchCold(temp.path(), defaults, files, options.repeat);
    if (!cold->status.ok()) {
      Error(cold->status.message());
      return kExitFailure;
    }
    if (cold->skipped) {
      std::printf("cold page cache: skipped (%s)\n", cold->skipped->c_str());
    } else {
      std::printf("medians of %d rounds, each after dropping the page cache:\n", options.repeat);
      std::printf("  (h) open, read and close every series file: %.2f ms\n", cold->read * 1e3);
      std::printf("  (i) run with the default criteria:          %.2f ms\n", cold->run * 1e3);
    }
  }
  std::printf("ratio default: %.2f\n", b / a);
  std::printf("ratio all: %.2f\n", c / a);
  std::printf("ratio backtest: %.2f\n", d / c);
  std::printf("ratio import: %.2f\n", import.fresh / import.read);
  std::printf("ratio update: %.2f\n", import.update / import.fresh);
  if (cold && !cold->skipped) std::printf("ratio cold: %.2f\n", cold->run / b);
  return kExitSuccess;
}

}  // namespace

void AddBenchCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global) {
  auto* command = app.add_subcommand("bench",
                                     "Time whole runs over every stock (universe choice 0, the "
                                     "last date) against the bare reading "
                                     "of the series files");
  auto options = std::make_shared<BenchOptions>();
  AddWorkdirOption(*command, options->workdir);
  command->add_option("--repeat", options->repeat, "Timed rounds; the medians are reported")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  command->add_flag("--cold", options->cold,
                    "Also time runs from a cold page cache, dropping it before each (needs root; "
                    "skipped otherwise)");
  command->callback([options, &exit_code, &global] { exit_code = RunBench(*options, global); });
}

}  // namespace korvane::cli
