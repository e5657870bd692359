#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "data/formats.h"
#include "data/market.h"
#include "screening/screening_run.h"
#include "settings/settings_file.h"

namespace korvane::cli {
namespace {

struct ScreenOptions {
  std::string workdir = ".";
  std::optional<int> bar;
  std::optional<std::string> date;
  std::optional<std::string> settings_file;
  bool save_settings = false;
};

void Error(const std::string& message) {
  std::fprintf(stderr, "korvane-cli screen: %s\n", message.c_str());
}

std::string Clock(double seconds) {
  const long long s = seconds < 0 ? 0 : static_cast<long long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

// Progress of the run on stderr: a bar redrawn in place on a terminal, a line per tenth of the
// universe otherwise.
class Progress {
 public:
  Progress() : terminal_(::isatty(STDERR_FILENO) == 1), start_(Now()) {}

  void Record(int record, int total) {
    if (record == 1) walk_start_ = Now();
    if (terminal_) {
      const double now = Now();
      if (record != total && now - last_draw_ < 0.1) return;
      last_draw_ = now;
      Draw(record, total, now);
    } else {
      const int tenth = total > 0 ? record * 10 / total : 10;
      if (tenth > last_tenth_) {
        last_tenth_ = tenth;
        std::fprintf(stderr, "screening: %d of %d stocks (%d%%)\n", record, total,
                     record * 100 / total);
      }
    }
  }

  // Ends the bar's line before other messages appear below it.
  void Break() {
    if (terminal_ && last_draw_ > 0) std::fputc('\n', stderr);
    last_draw_ = 0;
  }

  double Elapsed() const { return Now() - start_; }

 private:
  static double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  void Draw(int record, int total, double now) {
    constexpr int kWidth = 30;
    const double fraction = total > 0 ? static_cast<double>(record) / total : 1;
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(filled, '#');
    bar.append(kWidth - filled, '.');
    // The rate and the time left show once the walk has run long enough to measure.
    const double spent = now - walk_start_;
    const double rate = spent >= 0.1 ? record / spent : 0;
    const std::string rate_text = rate > 0 ? std::to_string(static_cast<long long>(rate)) : "-";
    const std::string left = rate > 0 ? Clock((total - record) / rate) : "-:--";
    std::fprintf(stderr, "\r[%s] %d/%d %3d%% %6s/s %s left ", bar.c_str(), record, total,
                 static_cast<int>(fraction * 100), rate_text.c_str(), left.c_str());
    std::fflush(stderr);
  }

  bool terminal_;
  double start_;
  double walk_start_ = 0;
  double last_draw_ = 0;
  int last_tenth_ = 0;
};

// The bar of `date` (YYYYMMDD) in the daily calendar, or a message naming the nearest listed dates.
StatusOr<int> BarOfDate(const TradingCalendar& calendar, const std::string& text) {
  // Eight digits only: a text like "9.9e+100" is a number, but no date.
  const bool digits = text.size() == 8 && std::all_of(text.begin(), text.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    return Status::Error("--date " + text + ": a date is written YYYYMMDD, e.g. 20240115");
  }
  const auto date = static_cast<int32_t>(std::stol(text));
  int before = 0, after = 0;
  for (int k = 1; k <= kBarCount; ++k) {
    const int32_t d = calendar.yyyymmdd[k];
    if (d == date) return k;
    if (d < date && (before == 0 || d > calendar.yyyymmdd[before])) before = k;
    if (d > date && (after == 0 || d < calendar.yyyymmdd[after])) after = k;
  }
  std::string message = "--date " + text + ": not a date of the daily calendar";
  if (before != 0 || after != 0) message += "; the nearest are";
  if (before != 0) {
    message +=
        " " + std::to_string(calendar.yyyymmdd[before]) + " (bar " + std::to_string(before) + ")";
  }
  if (before != 0 && after != 0) message += " and";
  if (after != 0) {
    message +=
        " " + std::to_string(calendar.yyyymmdd[after]) + " (bar " + std::to_string(after) + ")";
  }
  return Status::Error(message);
}

int RunScreen(const ScreenOptions& options) {
  const std::filesystem::path workdir = options.workdir;
  auto market = OpenMarket(workdir);
  if (!market.ok()) {
    Error(market.status().message());
    return 2;
  }

  const std::filesystem::path settings_path = workdir / formats::kSettingsFile;
  ScreeningSettings settings;
  if (options.settings_file || std::filesystem::exists(settings_path)) {
    auto restored = RestoreSettings(
        options.settings_file ? std::filesystem::path(*options.settings_file) : settings_path);
    if (!restored.ok()) {
      Error(restored.status().message());
      return 2;
    }
    settings = *restored;
  }

  ScreeningSetup setup;
  setup.market = &*market;
  setup.screen_bar = market->default_screen_bar;
  if (options.bar) setup.screen_bar = *options.bar;
  if (options.date) {
    auto bar = BarOfDate(market->calendar, *options.date);
    if (!bar.ok()) {
      Error(bar.status().message());
      return 2;
    }
    setup.screen_bar = *bar;
  }
  if (setup.screen_bar == 0) {
    Error("warning: no screening date (the reference series 1001 has no bars); no stock can pass");
  }

  Progress progress;
  bool universe_failed = false;
  ScreeningCallbacks callbacks;
  callbacks.yield = [&progress](int record, int total) {
    progress.Record(record, total);
    return true;
  };
  callbacks.universe_failure = [&](const UniverseFailure& failure) {
    universe_failed = true;
    progress.Break();
    std::string message = failure.message;
    for (size_t at = message.find("\n\r"); at != std::string::npos; at = message.find("\n\r", at)) {
      message.replace(at, 2, " ");
    }
    Error(failure.title + ": " + message +
          (failure.detail.empty() ? "" : " (" + failure.detail + ")"));
  };
  callbacks.warning = [&progress](const std::string& message) {
    progress.Break();
    Error("warning: " + message);
  };

  auto outcome = RunScreening(setup, FixedScreeningInputs(settings), callbacks);
  progress.Break();
  if (!outcome.ok()) {
    Error(outcome.status().message());
    return 2;
  }
  const std::string date = StatusDateText(outcome->screen_date);
  std::fprintf(stderr,
               "screened %s (bar %d): %d stocks examined of %d listed, %zu passed, in %.1f s\n",
               date.c_str(), setup.screen_bar, outcome->examined, outcome->records,
               outcome->rows.size(), progress.Elapsed());
  int exit_code = universe_failed ? 1 : 0;
  if (!outcome->write_status.ok()) {
    Error(outcome->write_status.message());
    exit_code = 1;
  } else {
    std::fprintf(stderr, "results written to %s\n", outcome->results_file.c_str());
  }
  if (options.save_settings) {
    const Status saved = SaveSettings(settings_path, settings);
    if (!saved.ok()) {
      Error(saved.message());
      exit_code = 1;
    }
  }
  return exit_code;
}

}  // namespace

void AddScreenCommand(CLI::App& app, int& exit_code) {
  auto* command = app.add_subcommand(
      "screen",
      "Screen the chosen universe on one date and write Zarek8.TXT, as the run button does");
  auto options = std::make_shared<ScreenOptions>();
  command->add_option("-C,--workdir", options->workdir,
                      "Working directory holding \"driver\"; receives Zarek8.TXT (default: .)");
  auto* bar = command->add_option("--bar", options->bar, "Screen on daily bar N (1 to 300)")
                  ->check(CLI::Range(1, kBarCount));
  command->add_option("--date", options->date, "Screen on the daily bar of this date (YYYYMMDD)")
      ->excludes(bar);
  command->add_option("--settings", options->settings_file,
                      "Settings file to use (default: Zarek8Env.csv of the working directory when "
                      "it exists, else the design values)");
  command->add_flag("--save-settings", options->save_settings,
                    "Rewrite Zarek8Env.csv of the working directory with the settings used");
  command->callback([options, &exit_code] { exit_code = RunScreen(*options); });
}

}  // namespace korvane::cli
