#pragma once

#include <CLI/CLI.hpp>

namespace korvane::cli {

// Each command adds its subcommand to the program and runs when it is chosen. A command's exit
// status: 0 success, 1 a failure reported while working, 2 usage errors and unreadable inputs.
void AddSummaryCommand(CLI::App& app, int& exit_code);
void AddSampleDataCommand(CLI::App& app, int& exit_code);
void AddScreenCommand(CLI::App& app, int& exit_code);
void AddShowCommand(CLI::App& app, int& exit_code);
void AddBenchCommand(CLI::App& app, int& exit_code);
void AddImportCommand(CLI::App& app, int& exit_code);

}  // namespace korvane::cli
