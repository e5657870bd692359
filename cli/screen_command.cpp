#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/file_io.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/progress.h"
#include "cli/screening_flags.h"
#include "data/formats.h"
#include "data/market.h"
#include "data/trading_calendar.h"
#include "screening/criteria_params.h"
#include "screening/criterion_texts.h"
#include "screening/fixed_periods.h"
#include "screening/result_table.h"
#include "screening/screening_run.h"
#include "settings/named_screens.h"
#include "settings/screen_description.h"
#include "settings/settings_file.h"

namespace korvane::cli {
namespace {

struct ScreenOptions {
  std::optional<std::string> workdir;
  std::optional<int> bar;
  std::optional<std::string> date;
  SettingsFlags settings;
  bool save_settings = false;
  std::optional<std::string> out;
  bool keep_history = false;
  std::optional<std::string> save_screen;
};

constexpr const char* kHistoryFolder = "history";

void Error(const std::string& message) { PrintError("screen", message); }

// The daily bars the ticked criteria need before the screening bar: the history check's 52, or the
// longest period of a ticked criterion when that is longer; `by` names what needs them.
int DailyBarsNeeded(const CriteriaSwitches& switches, const CriteriaParams& p, std::string& by) {
  int needed = kHistoryBars;
  by = "the daily history check";
  const auto need = [&](Criterion criterion, std::initializer_list<float> periods) {
    if (!switches.Ticked(criterion)) return;
    for (const float period : periods) {
      if (period > static_cast<float>(needed)) {
        needed = static_cast<int>(period);
        by = std::string(CriterionCaption(criterion));
      }
    }
  };
  need(Criterion::kPriceCross, {p.price_cross_period});
  need(Criterion::kGoldenCross, {p.golden_cross.short_period, p.golden_cross.long_period});
  need(Criterion::kDeadCross, {p.dead_cross.short_period, p.dead_cross.long_period});
  need(Criterion::kVolumeIncrease, {p.volume.period});
  need(Criterion::kBandBearish, {kBandAveragePeriod, kBandDeviationWindow});
  need(Criterion::kBandUpperZone, {kBandAveragePeriod, kBandDeviationWindow});
  need(Criterion::kTovin, {kTovinRsiPeriod, kTovinRciPeriod});
  need(Criterion::kDipCheck, {p.dip.range_period, p.dip.percent_d_period, p.dip.slow_period});
  return needed;
}

// Warnings after a run whose settings let no stock pass, or every stock.
void WarnAboutSettings(const ScreeningSettings& settings, const ScreeningOutcome& outcome,
                       int screen_bar) {
  const CriteriaSwitches& switches = settings.switches;
  for (const std::string& text : TickWarningTexts(switches, "")) Error("warning: " + text);
  if (screen_bar == 0) return;
  auto params = ConvertCriteriaParams(settings);
  if (!params.ok()) return;
  std::string by;
  const int needed = DailyBarsNeeded(switches, *params, by);
  if (screen_bar - 1 < needed) {
    Error("warning: bar " + std::to_string(screen_bar) + " has " + std::to_string(screen_bar - 1) +
          " daily bars before it, and " + by + " needs " + std::to_string(needed) +
          ": no stock can pass");
  }
  const int week = outcome.screen_week_bar;
  if (week - 1 < kHistoryBars) {
    Error("warning: the screening week (weekly bar " + std::to_string(week) + ") has " +
          std::to_string(std::max(week - 1, 0)) + " weekly bars before it, and the weekly " +
          "history check needs " + std::to_string(kHistoryBars) + ": no stock can pass");
  }
}

// Checks before the run that a results file can go where --out says.
Status CheckOutPath(const std::filesystem::path& out) {
  std::error_code ec;
  if (std::filesystem::is_directory(out, ec)) {
    return Status::Error("--out " + out.string() + ": a directory; name the results file");
  }
  const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : ".";
  if (!std::filesystem::is_directory(folder, ec)) {
    return Status::Error("--out " + out.string() + ": the folder " + folder.string() +
                         " does not exist");
  }
  return {};
}

// Keeps a copy of the results in history/YYYYMMDD.TXT, the same bytes as the results file, with
// the same screen beside it.
Status KeepHistoryCopy(const std::filesystem::path& workdir, const ScreeningOutcome& outcome) {
  if (outcome.screen_date == 0) {
    return Status::Error("--keep-history: no screening date, so no copy is kept");
  }
  // The working directory may be reached through links; the history folder in it is opened
  // without following one, so the copy never lands where a link planted there points.
  auto history = Folder::Open(workdir, kHistoryFolder, /*create=*/true);
  if (!history.ok()) return Status::Error("--keep-history: " + history.status().message());
  const std::string name = std::to_string(outcome.screen_date) + ".TXT";
  const std::string bytes = EncodeResultsFile(outcome.screen_date, outcome.rows);
  const Status written = outcome.screen
                             ? WriteResultsWithScreen(*history, name, bytes, *outcome.screen)
                             : WriteFileAtomically(*history, name, bytes);
  if (!written.ok()) return Status::Error("--keep-history: " + written.message());
  std::fprintf(stderr, "history copy written to %s\n", EscapePath(history->path() / name).c_str());
  return {};
}

// Refuses outputs that cannot be written before anything runs: the --out folder, the name of
// --save-screen, a history path that is not a folder.
Status CheckOutputs(const ScreenOptions& options, const std::filesystem::path& history) {
  if (options.out) {
    if (Status st = CheckOutPath(*options.out); !st.ok()) return st;
  }
  if (options.save_screen) {
    if (Status st = CheckScreenName(*options.save_screen); !st.ok()) {
      return Status::Error(st.kind(), "--save-screen: " + st.message(), st.path());
    }
  }
  std::error_code ec;
  if (options.keep_history && std::filesystem::exists(history, ec) &&
      !std::filesystem::is_directory(history, ec)) {
    return Status::Error("--keep-history: " + QuotePath(history) + " is not a directory");
  }
  return {};
}

// Refuses a folder of the working directory to be written into that is a link (or no folder)
// before anything is written.
Status CheckFoldersToWrite(const ScreenOptions& options, const std::filesystem::path& workdir) {
  struct Asked {
    bool asked;
    const char* folder;
    const char* option;
  };
  for (const Asked& a : {Asked{options.keep_history, kHistoryFolder, "--keep-history"},
                         Asked{options.save_screen.has_value(), kScreensFolder, "--save-screen"}}) {
    if (!a.asked) continue;
    auto folder = Folder::Open(workdir, a.folder, /*create=*/false);
    if (!folder.ok() && folder.status().kind() != StatusKind::kNotFound) {
      return Status::Error(folder.status().kind(),
                           std::string(a.option) + ": " + folder.status().message(),
                           folder.status().path());
    }
  }
  return {};
}

// Reports the results file written, then keeps its history copy, saves the settings and the named
// screen as asked; false when one of them failed.
bool WriteOutputs(const ScreenOptions& options, const std::filesystem::path& workdir,
                  const ScreeningSettings& settings, const ScreeningOutcome& outcome) {
  bool all_written = true;
  if (!outcome.write_status.ok()) {
    Error(outcome.write_status.message());
    all_written = false;
  } else {
    std::fprintf(stderr, "results written to %s\n", EscapePath(outcome.results_file).c_str());
    if (options.keep_history) {
      const Status kept = KeepHistoryCopy(workdir, outcome);
      if (!kept.ok()) {
        Error(kept.message());
        all_written = false;
      }
    }
  }
  if (options.save_settings) {
    const Status saved = SaveSettings(workdir / formats::kSettingsFile, settings);
    if (!saved.ok()) {
      Error(saved.message());
      all_written = false;
    }
  }
  if (options.save_screen) {
    const Status saved = SaveNamedScreen(workdir, *options.save_screen, settings);
    if (!saved.ok()) {
      Error("--save-screen: " + saved.message());
      all_written = false;
    } else {
      std::fprintf(stderr, "screen saved as %s (%s)\n", QuoteText(*options.save_screen).c_str(),
                   EscapePath(NamedScreenPath(workdir, *options.save_screen)).c_str());
    }
  }
  return all_written;
}

ExitStatus RunScreen(const ScreenOptions& options, const GlobalOptions& global) {
  const std::filesystem::path workdir = Workdir(options.workdir, global);
  const std::filesystem::path history = workdir / kHistoryFolder;
  if (Status st = CheckOutputs(options, history); !st.ok()) {
    Error(st.message());
    return kExitUsage;
  }
  if (Status st = CheckFoldersToWrite(options, workdir); !st.ok()) {
    Error(st.message());
    return kExitFailure;
  }
  auto opened = OpenMarketAndSettings(workdir, options.settings);
  if (!opened.ok()) {
    Error(opened.status().message());
    return kExitUsage;
  }
  const Market* market = &opened->market;
  const ScreeningSettings& settings = opened->settings;
  PrintMarketWarnings("screen", opened->market);

  ScreeningSetup setup;
  setup.market = &*market;
  setup.screen_bar = market->default_screen_bar;
  if (options.out) setup.results_file = *options.out;
  setup.describe = DescribeScreen;
  if (options.bar) setup.screen_bar = *options.bar;
  if (options.date) {
    auto bar = DailyBarOfDateText(market->calendar, *options.date);
    if (!bar.ok()) {
      Error("--date " + EscapeText(*options.date) + ": " + bar.status().message());
      return kExitUsage;
    }
    setup.screen_bar = *bar;
  }
  if (setup.screen_bar == 0) {
    Error("warning: no screening date (the reference series 1001 has no bars); no stock can pass");
  }

  Progress progress("screening", "stocks");
  bool universe_failed = false;
  ScreeningCallbacks callbacks;
  callbacks.yield = [&progress](int record, int total) {
    progress.Record(record, total);
    return true;
  };
  callbacks.universe_failure = [&](const UniverseFailure& failure) {
    universe_failed = true;
    progress.Break();
    Error(UniverseFailureText(failure));
  };
  int series_warnings = 0;
  callbacks.warning = [&progress, &series_warnings](const SeriesWarning& warning) {
    progress.Break();
    Error("warning: " + warning.message);
    ++series_warnings;
  };

  auto outcome = RunScreening(setup, FixedScreeningInputs(settings), callbacks);
  progress.Break();
  if (!outcome.ok()) {
    Error(outcome.status().message());
    return kExitUsage;
  }
  const std::string date = StatusDateText(outcome->screen_date);
  const std::string criteria = TickedCaptions(settings.switches);
  std::fprintf(stderr,
               "screened %s (bar %d) in %s with %s: %d stocks examined of %d listed, %zu passed, "
               "in %.1f s\n",
               date.c_str(), setup.screen_bar, UniverseDescription(settings.universe).c_str(),
               criteria.empty() ? "no criterion" : criteria.c_str(), outcome->examined,
               outcome->records, outcome->rows.size(), progress.Elapsed());
  if (outcome->universe_empty) {
    // Results of no stock would replace the last good ones: nothing is written, not even the
    // settings.
    const std::filesystem::path results =
        options.out ? std::filesystem::path(*options.out) : workdir / formats::kResultsFile;
    Error(
        "nothing written: the universe build listed no stock, so " + results.string() +
        (options.keep_history ? " and the history copies stay as they were" : " stays as it was") +
        "; mend the universe's file named above, or choose another with "
        "--universe");
    return kExitFailure;
  }
  WarnAboutSettings(settings, *outcome, setup.screen_bar);
  if (series_warnings > 0) {
    Error("warning: " + std::to_string(series_warnings) + " series " +
          (series_warnings == 1 ? "problem" : "problems") +
          " named above: the stocks concerned were screened on what could be read, so a stock "
          "that would have passed may be missing from the results (exit status 3); mend or "
          "replace those files, e.g. by importing or fetching the data again");
  }
  const bool all_written = WriteOutputs(options, workdir, settings, *outcome);
  if (universe_failed || !all_written) return kExitFailure;
  return series_warnings > 0 ? kExitIncomplete : kExitSuccess;
}

}  // namespace

void AddScreenCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global) {
  auto* command = app.add_subcommand(
      "screen",
      "Screen the chosen universe on one date and write Zarek8.TXT, as the run button does, with "
      "the screen that made it beside it (Zarek8.screen.json)");
  auto options = std::make_shared<ScreenOptions>();
  AddWorkdirOption(*command, options->workdir);
  auto* bar = command->add_option("--bar", options->bar, "Screen on daily bar N (1 to 300)")
                  ->check(CLI::Range(1, kBarCount));
  command
      ->add_option("--date", options->date,
                   "Screen on the daily bar of this date: 20261211, 2026-12-11, 2026/12/11 or "
                   "26/12/11")
      ->excludes(bar);
  AddSettingsFlags(*command, options->settings);
  command->add_flag("--save-settings", options->save_settings,
                    "Rewrite Zarek8Env.csv of the working directory with the settings used "
                    "(the flags included)");
  command->add_option("--out", options->out,
                      "Write the results to FILE instead of Zarek8.TXT of the working directory "
                      "(which is left alone)");
  command->add_option("--save-screen", options->save_screen,
                      "Also save the settings used (the flags included) as the screen NAME, "
                      "screens/NAME.csv of the working directory, for --screen NAME later");
  command->add_flag("--keep-history", options->keep_history,
                    "Also keep a copy of the results as history/YYYYMMDD.TXT in the working "
                    "directory, by screening date");
  command->callback([options, &exit_code, &global] { exit_code = RunScreen(*options, global); });
}

}  // namespace korvane::cli
