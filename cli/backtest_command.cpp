/*
 * Implements the `backtest` subcommand. AddBacktestCommand registers the options into a shared
 * BacktestCommandOptions, and its callback runs RunBacktestCommand. That function checks --hold
 * and the output targets before opening the market and settings. It then takes the default bar
 * range from the ticked criteria and narrows it with --from and --to. The backtest runs with
 * progress shown and Ctrl-C able to stop it; the summary tables go to stdout, and the --csv and
 * --json files are written last by forming the hits again. Usage errors end with kExitUsage, a
 * stop with kExitStopped and nothing written, and a universe or write failure with kExitFailure.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/backtest.h"
#include "analysis/backtest_export.h"
#include "analysis/backtest_summary.h"
#include "base/file_io.h"
#include "base/file_pieces.h"
#include "base/message_text.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "cli/progress.h"
#include "cli/screening_flags.h"
#include "data/formats.h"
#include "data/market.h"
#include "data/trading_calendar.h"
#include "screening/criteria_params.h"
#include "screening/screen_record.h"
#include "screening/screening_run.h"

namespace korvane::cli {
namespace {

// Ctrl-C ends a backtest with the status a shell reports for a program that SIGINT ends.
static_assert(kExitStopped == 128 + SIGINT);

// Raw option values as CLI11 fills them; an optional stays empty when its option is absent, while
// hold keeps the text "1,5,20", which ParseHolds checks like a given value.
struct BacktestCommandOptions {
  std::optional<std::string> workdir;
  SettingsFlags settings;
  std::optional<std::string> from, to;
  std::string hold = "1,5,20";
  std::optional<std::string> csv, json;
};

// Also prints the warnings, which carry their own "warning: " prefix.
void Error(const std::string& message) { PrintError("backtest", message); }

// "bar 105 (2023/04/03)".
std::string BarText(const Market& market, int bar) {
  // Indexes market.calendar.yyyymmdd by bar, so the bar must lie in the calendar's range;
  // ResolveBar checks a number against 1 to kBarCount before this is reached.
  return "bar " + std::to_string(bar) + " (" + StatusDateText(market.calendar.yyyymmdd[bar]) + ")";
}

// A bar of --from or --to, refused after the last bar of the reference series: later dates have
// no prices yet.
StatusOr<int> CheckedBar(const std::string& named, int bar, const Market& market) {
  // The last bar of the reference series 1001, as the message below says.
  const int last = market.default_screen_bar;
  // Only the upper end is refused; a bar before the criteria's history is allowed and draws a
  // warning in WarnAboutSettings instead.
  if (bar > last) {
    return Status::Error(named + ": " + BarText(market, bar) +
                         " lies after the last bar of the reference series 1001, " +
                         BarText(market, last));
  }
  return bar;
}

// A daily bar as --from or --to gives it: up to three digits are a bar number, anything else a date
// in the forms `screen --date` reads.
StatusOr<int> ResolveBar(const std::string& named, const std::string& text, const Market& market) {
  // Three digits at most keep stoi in range and separate bar numbers from dates such as 20261211;
  // "105" is bar 105, while "1050" goes to the date parser.
  const bool digits =
      !text.empty() && text.size() <= 3 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) {
    const int bar = std::stoi(text);
    // Example: "0" or "400" are refused here with the daily range in the message.
    if (bar < 1 || bar > kBarCount) {
      return Status::Error(named + ": bar " + std::to_string(bar) +
                           " lies outside the daily bars 1 to " + std::to_string(kBarCount));
    }
    return CheckedBar(named, bar, market);
  }
  auto date = ParseDateText(text);
  if (!date.ok()) {
    return Status::Error(named + ": " + date.status().message() +
                         " (a daily bar is written as a number from 1 to " +
                         std::to_string(kBarCount) + ")");
  }
  // A parsed date becomes a bar through the trading calendar; a failure there is reported with the
  // option name in front.
  auto bar = DailyBarOfDate(market.calendar, *date);
  if (!bar.ok()) return Status::Error(named + ": " + bar.status().message());
  return CheckedBar(named, *bar, market);
}

// The holding periods of --hold: whole numbers of daily bars from 1 to 299, comma-separated, each
// once.
StatusOr<std::vector<int>> ParseHolds(const std::string& text) {
  // Appended to each error, so every refusal shows the accepted form.
  const std::string usage = "; write whole numbers of daily bars from 1 to " +
                            std::to_string(kBarCount - 1) + " separated by commas, e.g. 1,5,20";
  std::vector<int> holds;
  size_t start = 0;
  while (true) {
    // The last item runs to the end of the text, since substr with npos takes the rest.
    const size_t comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const bool digits =
        !item.empty() && item.size() <= 3 &&
        std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; });
    // A non-digit or over-long item becomes 0 and falls to the range check, so one message covers
    // all bad items. Example: "1,,5" reports an empty item, "300" is refused as 300 >= kBarCount,
    // and "007" is read as 7.
    const int hold = digits ? std::stoi(item) : 0;
    if (hold < 1 || hold >= kBarCount) {
      return Status::Error("--hold " + QuoteText(text) + ": " +
                           (item.empty() ? std::string("an empty item") : QuoteText(item)) +
                           " is not a holding period" + usage);
    }
    // A repeat is refused; otherwise the list keeps the order given, which the summary's tables
    // and columns follow.
    if (std::find(holds.begin(), holds.end(), hold) != holds.end()) {
      return Status::Error("--hold " + QuoteText(text) + ": " + std::to_string(hold) +
                           " is given twice" + usage);
    }
    holds.push_back(hold);
    // A trailing comma leaves an empty last item, which the check above refuses.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return holds;
}

// Checks before the run that an output file can go where `option` says.
Status CheckOutputPath(const std::string& option, const std::filesystem::path& out) {
  std::error_code ec;
  const std::string named = option + " " + QuotePath(out);
  // With an error_code, is_directory returns false when the path cannot be inspected, so such a
  // path passes this check.
  if (std::filesystem::is_directory(out, ec)) {
    return Status::Error(named + ": a directory; name the file to write");
  }
  // A bare file name has no parent path; its folder is the current directory.
  const std::filesystem::path folder = out.has_parent_path() ? out.parent_path() : ".";
  // Only the folder's existence is checked here; a write that still fails is reported by
  // WriteOutputs.
  if (!std::filesystem::is_directory(folder, ec)) {
    return Status::Error(named + ": the folder " + QuotePath(folder) + " does not exist");
  }
  return {};
}

// A return as a percentage: "+1.23%", "-0.40%", "0.00%"; "-" where there is none.
std::string Percent(std::optional<double> value, int decimals = 2, bool sign = true) {
  if (!value) return "-";
  char text[64];
  // The value is a fraction, scaled to percent: 0.0123 gives "+1.23%".
  std::snprintf(text, sizeof text, sign ? "%+.*f%%" : "%.*f%%", decimals, *value * 100);
  std::string out = text;
  // A value that rounds to zero is written without a sign.
  if (out.find_first_of("123456789") == std::string::npos) {
    // Example: -0.00004 prints "-0.00%", which has no nonzero digit, so it becomes "0.00%".
    if (out[0] == '+' || out[0] == '-') out.erase(0, 1);
  }
  return out;
}

std::string Percent(const ReturnStats& stats, double value) {
  // With no returns counted the mean or median is meaningless, so "-" is shown whatever value
  // holds.
  return stats.count > 0 ? Percent(std::optional(value)) : "-";
}

// "2023/04" of 202304.
std::string MonthText(int32_t yyyymm) {
  char text[16];
  // Example: 202304 gives 2023 and 4, printed "2023/04".
  std::snprintf(text, sizeof text, "%04d/%02d", yyyymm / 100, yyyymm % 100);
  return text;
}

std::string HoldList(const std::vector<int>& holds) {
  std::string text;
  for (size_t h = 0; h < holds.size(); ++h) {
    // Joins with commas and "and" before the last: {1, 5, 20} gives "1, 5 and 20", {1, 5} gives "1
    // and 5", and {1} gives "1".
    if (h > 0) text += h + 1 == holds.size() ? " and " : ", ";
    text += std::to_string(holds[h]);
  }
  return text;
}

// The summary as printed on stdout.
std::string SummaryText(const BacktestSummary& s, const BacktestResult& result,
                        const ScreeningSettings& settings, const BacktestOptions& options) {
  std::string out;
  const std::string criteria = TickedCaptions(settings.switches);
  out += "Backtest of " + UniverseDescription(settings.universe) + " with " +
         (criteria.empty() ? std::string("no criterion") : criteria) + "\n";
  // Each criterion with its numbers, as `show` prints the screen of a results file.
  const std::vector<ScreenCriterionRecord> ticked = ScreenRecordOf(settings, 0, 0).criteria;
  // The first criterion carries the label; later ones are indented to the same 18-character
  // column.
  for (size_t k = 0; k < ticked.size(); ++k) {
    out += std::string(k == 0 ? "  criteria        " : "                  ") + ticked[k].caption +
           (ticked[k].condition.empty() ? "" : ": " + ticked[k].condition) + "\n";
  }
  char line[256];
  // Each line is formed in a 256-byte buffer; snprintf cuts off anything longer.
  std::snprintf(line, sizeof line, "  dates screened  %d, %s to %s (daily bars %d to %d)\n",
                s.dates, StatusDateText(s.first_date).c_str(), StatusDateText(s.last_date).c_str(),
                options.from_bar, options.to_bar);
  out += line;
  std::snprintf(line, sizeof line, "  universe        %d stocks\n", result.universe_records);
  out += line;
  std::snprintf(line, sizeof line, "  hits            %d; per date mean %.2f, min %d, max %d\n",
                s.hits, s.hits_per_date_mean, s.hits_per_date_min, s.hits_per_date_max);
  out += line;

  out += "\nForward returns over " + HoldList(options.holds) +
         " daily bars (the split-adjusted close then over the close on the date)\n";
  std::vector<std::vector<std::string>> rows;
  for (const HoldSummary& hold : s.holds) {
    // Three rows per hold, for hits, baseline and index 1001, with the hold number only on the
    // first so each hold reads as a group; the positive share has one decimal and no sign.
    const auto row = [&](const std::string& of, const ReturnStats& stats, bool first) {
      rows.push_back({first ? std::to_string(hold.hold) : "", of, std::to_string(stats.count),
                      Percent(stats, stats.mean), Percent(stats, stats.median),
                      stats.count > 0 ? Percent(stats.positive_share, 1, false) : "-"});
    };
    row("hits", hold.hits, true);
    row("baseline", hold.baseline, false);
    row("index 1001", hold.reference, false);
  }
  // Every column but "of" is right-aligned.
  out += FormatTable({"hold", "of", "count", "mean", "median", "positive"}, rows,
                     {true, false, true, true, true, true});

  out +=
      "\nBy month: the mean forward return over N bars of the hits (ret N) and of the baseline "
      "(base N)\n";
  // Two columns per hold in --hold order, so titles and alignment grow together with the month
  // rows below.
  std::vector<std::string> titles = {"month", "dates", "hits"};
  std::vector<bool> right = {false, true, true};
  for (const int hold : options.holds) {
    titles.push_back("ret " + std::to_string(hold));
    titles.push_back("base " + std::to_string(hold));
    right.insert(right.end(), {true, true});
  }
  // The vector is reused for the month table.
  rows.clear();
  for (const MonthSummary& month : s.months) {
    std::vector<std::string> row = {MonthText(month.month), std::to_string(month.dates),
                                    std::to_string(month.hits)};
    // hit_mean and baseline_mean are indexed in the order of options.holds, matching the titles.
    for (size_t h = 0; h < options.holds.size(); ++h) {
      row.push_back(Percent(month.hit_mean[h]));
      row.push_back(Percent(month.baseline_mean[h]));
    }
    rows.push_back(std::move(row));
  }
  out += FormatTable(titles, rows, right);
  return out;
}

// Warnings about settings that let every stock pass, and dates too early for any hit.
void WarnAboutSettings(const ScreeningSettings& settings, const BacktestOptions& options,
                       const BacktestOptions& defaults, const Market& market) {
  for (const std::string& text : TickWarningTexts(settings.switches, " on every date")) {
    Error("warning: " + text);
  }
  // Only a --from earlier than the default first bar can trigger this, since the default starts
  // where the history suffices.
  if (options.from_bar < defaults.from_bar) {
    Error("warning: the dates before " + BarText(market, defaults.from_bar) +
          " have too little history for the ticked criteria: no stock can pass on them");
  }
}

// The --csv and --json targets: each writable, and not the same file.
Status CheckOutputs(const BacktestCommandOptions& options) {
  // Each given path is checked in turn, and the first failure is returned.
  for (const auto& [option, path] : {std::pair{"--csv", options.csv}, {"--json", options.json}}) {
    if (!path) continue;
    if (Status st = CheckOutputPath(option, *path); !st.ok()) return st;
  }
  // Both are made absolute against the current directory before comparing, so a relative name and
  // the absolute name it resolves to are caught.
  if (options.csv && options.json &&
      std::filesystem::absolute(*options.csv) == std::filesystem::absolute(*options.json)) {
    return Status::Error("--csv and --json name the same file " + QuotePath(*options.csv));
  }
  return {};
}

// The dates to backtest: `defaults` with the --from and --to given, in order.
StatusOr<BacktestOptions> ChooseDates(const BacktestCommandOptions& options, const Market& market,
                                      BacktestOptions backtest) {
  // Each option is paired with the field it overrides; an option left out keeps the default bar.
  for (auto [option, text, bar] : {std::tuple{"--from", &options.from, &backtest.from_bar},
                                   std::tuple{"--to", &options.to, &backtest.to_bar}}) {
    if (!*text) continue;
    auto resolved = ResolveBar(option, **text, market);
    if (!resolved.ok()) return resolved.status();
    *bar = *resolved;
  }
  // Without --from the start is the default first bar, so the message blames --to for falling
  // before it.
  if (backtest.from_bar > backtest.to_bar) {
    if (options.from) {
      return Status::Error("--from " + BarText(market, backtest.from_bar) + " lies after --to " +
                           BarText(market, backtest.to_bar) +
                           "; give --from a date on or before --to");
    }
    return Status::Error("--to " + BarText(market, backtest.to_bar) + " lies before " +
                         BarText(market, backtest.from_bar) +
                         ", the first bar with enough history for the ticked criteria; give "
                         "--from to start earlier");
  }
  return backtest;
}

// Runs the backtest with the progress shown, universe failures and warnings reported as they come;
// `universe_failed` says whether the universe builder failed.
StatusOr<BacktestResult> RunWithProgress(const Market& market, const ScreeningSettings& settings,
                                         const BacktestOptions& backtest, Progress& progress,
                                         bool& universe_failed) {
  BacktestCallbacks callbacks;
  callbacks.progress = [&progress](int done, int total) { progress.Record(done, total); };
  callbacks.stop = &InterruptFlag();
  // Recorded for the exit status as well as printed, since the run's result alone does not carry
  // this failure.
  callbacks.universe_failure = [&](const UniverseFailure& failure) {
    universe_failed = true;
    progress.Break();
    Error(UniverseFailureText(failure));
  };
  callbacks.warning = [&progress](const std::string& message) {
    progress.Break();
    Error("warning: " + message);
  };
  // A placeholder error, replaced by the run's result.
  StatusOr<BacktestResult> result = Status::Error("not run");
  {
    // Nothing is written while the backtest runs, so a stop leaves nothing half-written.
    const InterruptStops stops;
    result = RunBacktest(market, settings, backtest, callbacks);
  }
  progress.Break();
  return result;
}

// Writes the --csv and --json files asked for; false when one could not be written.
bool WriteOutputs(const BacktestCommandOptions& options, const BacktestSummary& summary,
                  const BacktestResult& result, const ScreeningSettings& settings,
                  const BacktestOptions& backtest) {
  // A failed write does not stop the other file from being tried; this flag records it for the
  // exit status.
  bool all_written = true;
  // Each file is written as it is formed, hit by hit, never held whole.
  const auto write = [&](const std::string& option, const std::string& path,
                         const std::function<void(const TextSink&)>& contents, const char* what) {
    const Status written = WriteFileAtomicallyInPieces(path, contents);
    if (!written.ok()) {
      Error(option + ": " + written.message());
      all_written = false;
      return;
    }
    // The confirmation goes to stderr, keeping stdout for the summary alone.
    std::fprintf(stderr, "%s written to %s\n", what, EscapePath(path).c_str());
  };
  if (options.csv) {
    write(
        "--csv", *options.csv, [&](const TextSink& sink) { WriteBacktestHitsCsv(result, sink); },
        "hits");
  }
  if (options.json) {
    write(
        "--json", *options.json,
        [&](const TextSink& sink) { WriteBacktestJson(summary, result, settings, backtest, sink); },
        "summary and hits");
  }
  return all_written;
}

ExitStatus RunBacktestCommand(const BacktestCommandOptions& options, const GlobalOptions& global) {
  const std::filesystem::path workdir = Workdir(options.workdir, global);
  // --hold and the output targets are checked first, so these usage errors come before any market
  // is loaded.
  auto holds = ParseHolds(options.hold);
  if (!holds.ok()) {
    Error(holds.status().message());
    return kExitUsage;
  }
  if (Status st = CheckOutputs(options); !st.ok()) {
    Error(st.message());
    return kExitUsage;
  }
  auto opened = OpenMarketAndSettings(workdir, options.settings);
  if (!opened.ok()) {
    Error(opened.status().message());
    return kExitUsage;
  }
  const Market& market = opened->market;
  PrintMarketWarnings("backtest", opened->market);
  const ScreeningSettings& settings = opened->settings;
  auto params = ConvertCriteriaParams(settings);
  if (!params.ok()) {
    Error(params.status().message());
    return kExitUsage;
  }
  // A reference series without bars leaves no last date, so no range can be formed.
  if (market.default_screen_bar == 0) {
    Error("the reference series 1001 has no bars, so there is no date to backtest");
    return kExitUsage;
  }
  // The default range depends on the converted parameters and the ticked switches, which set how
  // much history the criteria need.
  const BacktestOptions defaults = DefaultBacktestBars(market, *params, settings.switches);
  BacktestOptions with_holds = defaults;
  with_holds.holds = *holds;
  const StatusOr<BacktestOptions> backtest = ChooseDates(options, market, with_holds);
  if (!backtest.ok()) {
    Error(backtest.status().message());
    return kExitUsage;
  }

  // The hits are formed again where they are written, so memory stays bounded however many
  // there are.
  BacktestOptions streamed = *backtest;
  // The run keeps no hits; WriteOutputs forms them again as it writes.
  streamed.keep_hits = false;
  Progress progress("backtest", "stocks");
  bool universe_failed = false;
  const StatusOr<BacktestResult> result =
      RunWithProgress(market, settings, streamed, progress, universe_failed);
  // Checked before the result, so a stopped run reports Ctrl-C even if its result is an error.
  if (InterruptFlag().load()) {
    Error("stopped by Ctrl-C; nothing written");
    return kExitStopped;
  }
  if (!result.ok()) {
    Error(result.status().message());
    return kExitUsage;
  }
  // Printed after the run, below its progress and universe messages.
  WarnAboutSettings(settings, *backtest, defaults, market);

  const BacktestSummary summary = SummarizeBacktest(*result);
  const std::string text = SummaryText(summary, *result, settings, *backtest);
  // Flushed before the timing line goes to stderr, so the two streams appear in order on a shared
  // terminal.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  std::fprintf(stderr, "backtested %d dates over %d stocks in %.1f s\n", summary.dates,
               result->universe_records, progress.Elapsed());

  const bool written = WriteOutputs(options, summary, *result, settings, *backtest);
  // A universe failure from the callback or in the result, or an unwritten file, makes the exit
  // status a failure even though the summary was printed.
  return universe_failed || result->universe_failed || !written ? kExitFailure : kExitSuccess;
}

}  // namespace

void AddBacktestCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global) {
  auto* command = app.add_subcommand(
      "backtest",
      "Screen every date of a range as `screen --bar` would, and follow what the hits did next");
  // Shared so the options outlive this function; the callback holds a copy of the pointer.
  auto options = std::make_shared<BacktestCommandOptions>();
  AddWorkdirOption(*command, options->workdir);
  AddSettingsFlags(*command, options->settings);
  const std::string when =
      "a daily bar 1 to 300 (up to three digits) or a date: 20261211, 2026-12-11, 2026/12/11 or "
      "26/12/11";
  command
      ->add_option("--from", options->from,
                   "First date screened: " + when +
                       " (default: the first bar with enough history for the ticked criteria)")
      ->type_name("D");
  command
      ->add_option("--to", options->to,
                   "Last date screened: " + when + " (default: the last bar of 1001)")
      ->type_name("D");
  // capture_default_str shows "1,5,20" in the help.
  command
      ->add_option("--hold", options->hold,
                   "Holding periods in daily bars, comma-separated, each 1 to 299")
      ->capture_default_str()
      ->type_name("LIST");
  command
      ->add_option("--csv", options->csv,
                   "Write one UTF-8 line per hit to FILE: date,code,name,close,ret_N...")
      ->type_name("FILE");
  command->add_option("--json", options->json, "Write the summary and the hits as JSON to FILE")
      ->type_name("FILE");
  // exit_code and global are captured by reference, so both must outlive the parsing that runs
  // this callback.
  command->callback(
      [options, &exit_code, &global] { exit_code = RunBacktestCommand(*options, global); });
}

}  // namespace korvane::cli
