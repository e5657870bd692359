#pragma once

#include <CLI/CLI.hpp>

#include "cli/cli_support.h"

namespace korvane::cli {

// Each command adds its subcommand to the program and runs when it is chosen. A command's exit
// status: 0 success, 1 a failure reported while working, 2 usage errors and unreadable inputs.
// `global` holds the options given before the subcommand; it lives as long as the program.
void AddSummaryCommand(CLI::App& app, int& exit_code, const GlobalOptions& global);
void AddSampleDataCommand(CLI::App& app, int& exit_code, const GlobalOptions& global);
void AddScreenCommand(CLI::App& app, int& exit_code, const GlobalOptions& global);
void AddExplainCommand(CLI::App& app, int& exit_code, const GlobalOptions& global);
void AddShowCommand(CLI::App& app, int& exit_code, const GlobalOptions& global);
void AddDiffCommand(CLI::App& app, int& exit_code, const GlobalOptions& global);
// Lists and removes the named screens that --save-screen keeps and --screen reads.
void AddScreensCommand(CLI::App& app, int& exit_code, const GlobalOptions& global);
void AddBacktestCommand(CLI::App& app, int& exit_code, const GlobalOptions& global);
void AddBenchCommand(CLI::App& app, int& exit_code, const GlobalOptions& global);
void AddImportCommand(CLI::App& app, int& exit_code);
// Prints a bash completion script made from the commands and options of `app`.
void AddCompletionCommand(CLI::App& app, int& exit_code);

}  // namespace korvane::cli
