#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/commands.h"
#include "data/driver_file.h"
#include "data/formats.h"
#include "data/price_series.h"
#include "data/trading_calendar.h"

namespace korvane::cli {
namespace {

int RunSummary(const std::filesystem::path& workdir) {
  auto data_dir_path = ReadDriverFile(workdir);
  if (!data_dir_path.ok()) {
    std::fprintf(stderr, "korvane-cli: %s\n", data_dir_path.status().message().c_str());
    return 2;
  }
  DataDir dir(*data_dir_path);
  PriceSeries series;
  auto load = LoadTradingCalendar(dir, formats::kDaily, series);
  if (!load.ok()) {
    std::fprintf(stderr, "korvane-cli: %s\n", load.status().message().c_str());
    return 2;
  }
  const auto& calendar = load->calendar;
  std::printf("data directory: %s\n", data_dir_path->c_str());
  std::printf("daily calendar: %d to %d\n", calendar.yyyymmdd[1], calendar.yyyymmdd[300]);
  std::printf("reference index 1001: last bar %d, first bar %d\n", series.last_bar(),
              series.first_bar());
  if (load->selected_position >= 0) {
    std::printf("screening date at start-up: %s (bar %d)\n",
                load->list_texts[load->selected_position].c_str(), load->selected_position + 1);
  }
  return 0;
}

}  // namespace

void AddSummaryCommand(CLI::App& app, int& exit_code) {
  auto* command = app.add_subcommand("summary", "Load the calendars and print what was read");
  auto workdir = std::make_shared<std::string>(".");
  command->add_option("-C,--workdir", *workdir, "Working directory holding \"driver\"");
  command->callback([workdir, &exit_code] { exit_code = RunSummary(*workdir); });
}

}  // namespace korvane::cli
