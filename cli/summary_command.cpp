/*
 * Loads the market of the working directory for the `summary` command and prints where the data
 * was read from, the span of the daily calendar, the last bar of reference index 1001 and the
 * start-up screening date. A market that cannot be opened exits as usage; warnings from loading
 * are printed before these lines.
 */
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/message_text.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "data/market.h"
#include "screening/screening_run.h"

namespace korvane::cli {
namespace {

ExitStatus RunSummary(const std::filesystem::path& workdir) {
  auto market = OpenMarketSayingWaits(workdir);
  if (!market.ok()) {
    PrintError("summary", market.status().message());
    return kExitUsage;
  }
  PrintMarketWarnings("summary", *market);
  const TradingCalendar& calendar = market->calendar;
  std::printf("data directory: %s\n", QuotePath(market->data.root()).c_str());
  std::printf("daily calendar: %d to %d\n", calendar.yyyymmdd[1], calendar.yyyymmdd[300]);
  std::printf("reference index 1001: last bar %d\n", RoundHalfEven(market->reference_last_bar));
  // The start-up date is printed only when the default bar is positive; with 0 or less the line is
  // left out.
  if (const int bar = market->default_screen_bar; bar > 0) {
    std::printf("screening date at start-up: %s (bar %d)\n",
                StatusDateText(calendar.yyyymmdd[bar]).c_str(), bar);
  }
  return kExitSuccess;
}

}  // namespace

void AddSummaryCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global) {
  auto* command = app.add_subcommand("summary", "Load the calendars and print what was read");
  // Held in a shared pointer so the string CLI11 binds stays alive for the callback, which reads
  // it after parsing.
  auto workdir = std::make_shared<std::optional<std::string>>();
  AddWorkdirOption(*command, *workdir);
  command->callback(
      [workdir, &exit_code, &global] { exit_code = RunSummary(Workdir(*workdir, global)); });
}

}  // namespace korvane::cli
