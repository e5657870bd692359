#include "cli/commands.h"

namespace korvane::cli {

void AddSampleDataCommand(CLI::App& app, int& exit_code) {
  auto* command = app.add_subcommand("sample-data", "Write a sample market-data directory");
  command->callback([&exit_code] { exit_code = 2; });
}

}  // namespace korvane::cli
