// A whole-market run from the window against the same run as `korvane-cli screen` makes it, in one
// program: the window's path is the date-list load and a click on 実行 (the run with its status
// lines, its yields and the saving of the settings), the command line's is the market load and the
// run with fixed settings. Both screen universe 0 (全銘柄) with the design values on the last date,
// each writing Zarek8.TXT into a temporary working directory of its own whose "driver" names the
// market's data directory. The market is the working directory KORVANE_BENCH_MARKET names, or a
// generated sample market. Prints the median of each over the rounds and, as its last line,
// `ratio window: X`, the window's median over the command line's. Ends with status 1 when the two
// results files differ by one byte.
//
// Run it on the platform to be measured: QT_QPA_PLATFORM=offscreen, or under an X server.

#include <stdlib.h>

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/window/frm_zark5.h"
#include "app/window/screening_runner.h"
#include "app/window/settings_binding.h"
#include "data/driver_file.h"
#include "data/formats.h"
#include "data/market.h"
#include "samplemarket/sample_market.h"
#include "screening/screening_run.h"

namespace korvane {
namespace {

constexpr int kRounds = 11;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::filesystem::path MakeTempDir(const char* stem) {
  std::string pattern = (std::filesystem::temp_directory_path() / stem).string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::exit(2);
  }
  return pattern;
}

// A working directory whose "driver" names `data` (absolute), so that results and settings land
// there and not in the market's own working directory.
std::filesystem::path MakeWorkdir(const char* stem, const std::filesystem::path& data) {
  const std::filesystem::path dir = MakeTempDir(stem);
  std::ofstream(dir / formats::kDriverFile, std::ios::binary)
      << "\"" << std::filesystem::absolute(data).string() << "\"\r\n";
  return dir;
}

ScreeningSettings BenchSettings() {
  ScreeningSettings settings;
  settings.universe.choice = kUniverseAllStocks;
  return settings;
}

// What `korvane-cli screen` does after its start: the market load, the run, the results file.
double CommandLineRun(const std::filesystem::path& workdir) {
  const double start = Now();
  auto market = OpenMarket(workdir);
  if (!market.ok()) {
    std::fprintf(stderr, "%s\n", market.status().message().c_str());
    std::exit(2);
  }
  ScreeningSetup setup;
  setup.market = &*market;
  setup.screen_bar = market->default_screen_bar;
  auto outcome = RunScreening(setup, FixedScreeningInputs(BenchSettings()), ScreeningCallbacks{});
  const double seconds = Now() - start;
  if (!outcome.ok() || !outcome->write_status.ok()) {
    std::fprintf(stderr, "the command line's run failed\n");
    std::exit(2);
  }
  return seconds;
}

// The window started on `workdir` with the bench settings in its controls; then the date-list load
// and the run button, timed until the run has saved the settings and asked the program to end.
double WindowRun(const std::filesystem::path& workdir, int* records) {
  FrmZark5 window(workdir);
  QStringList messages;
  window.SetMessageSink([&messages](const QString& title, const QString& text) {
    messages.append(title + ": " + text);
  });
  bool ended = false;
  window.SetProgramEnd([&ended] { ended = true; });
  window.SetScreeningRunner(RunWindowScreening);
  window.Start();
  if (!ApplySettingsToControls(BenchSettings(), window.controls()).ok()) std::exit(2);
  QCoreApplication::processEvents();

  const double start = Now();
  window.controls().cmdDateRead->click();
  window.controls().cmdExe->click();
  const double seconds = Now() - start;
  if (!ended || !messages.isEmpty()) {
    std::fprintf(stderr, "the window's run did not complete: %s\n",
                 qPrintable(messages.join("; ")));
    std::exit(2);
  }
  const QString count = window.controls().txtBmenu[kStatusCount]->text();
  *records = count.section(QLatin1Char('/'), 1).trimmed().toInt();
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int Main() {
  std::filesystem::path generated;
  std::filesystem::path data;
  if (const char* market = std::getenv("KORVANE_BENCH_MARKET")) {
    auto named = ReadDriverFile(market);
    if (!named.ok()) {
      std::fprintf(stderr, "KORVANE_BENCH_MARKET: %s\n", named.status().message().c_str());
      return 2;
    }
    data = *named;
    std::printf("market: %s\n", market);
  } else {
    generated = MakeTempDir("korvane-window-bench-market");
    auto written = WriteSampleMarket(generated, SampleMarketOptions{});
    if (!written.ok()) {
      std::fprintf(stderr, "%s\n", written.status().message().c_str());
      return 2;
    }
    data = written->data_dir;
    std::printf("market: a generated sample market (%d stocks)\n", written->stocks);
  }
  const std::filesystem::path cli_dir = MakeWorkdir("korvane-bench-cli", data);
  const std::filesystem::path window_dir = MakeWorkdir("korvane-bench-window", data);

  std::vector<double> cli_times, window_times;
  int records = 0;
  // One round of each first, unmeasured, so that both find the files in the page cache.
  CommandLineRun(cli_dir);
  WindowRun(window_dir, &records);
  for (int round = 0; round < kRounds; ++round) {
    cli_times.push_back(CommandLineRun(cli_dir));
    window_times.push_back(WindowRun(window_dir, &records));
  }

  const std::string cli_results = ReadBytes(cli_dir / formats::kResultsFile);
  const std::string window_results = ReadBytes(window_dir / formats::kResultsFile);
  std::error_code ec;
  for (const auto& dir : {cli_dir, window_dir, generated}) {
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  if (cli_results.empty() || cli_results != window_results) {
    std::fprintf(stderr, "the window's results file differs from the command line's\n");
    return 1;
  }

  const double cli = Median(cli_times);
  const double window = Median(window_times);
  std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
  std::printf("universe records: %d, rounds: %d\n", records, kRounds);
  std::printf("command line run: %.1f ms (median)\n", cli * 1000);
  std::printf("window run: %.1f ms (median)\n", window * 1000);
  std::printf("ratio window: %.2f\n", window / cli);
  return 0;
}

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setStyle("Fusion");
  return korvane::Main();
}
