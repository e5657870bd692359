#pragma once

#include <CLI/CLI.hpp>

#include "cli/cli_support.h"

namespace korvane::cli {

// The exit status of every command (the README's table says which failures of each command give
// which, and what was still done).
enum ExitStatus : int {
  kExitSuccess = 0,
  // A failure reported while working: a file that could not be written, a universe build that
  // failed, a bench whose results differ from the plain reference's.
  kExitFailure = 1,
  // Usage errors, unreadable or unusable inputs, a refused target: nothing was written.
  kExitUsage = 2,
  // `screen` wrote its results, but some series files could not be read whole (each was named in
  // a warning): the stocks they hold were screened on what could be read, and a stock that would
  // have passed may be missing from the results.
  kExitIncomplete = 3,
  // Stopped by Ctrl-C, as a shell reports a program that SIGINT ends (128 + 2): nothing written.
  kExitStopped = 130,
};

// Each command adds its subcommand to the program and, when it is chosen, runs and sets
// `exit_code`. `global` holds the options given before the subcommand; it lives as long as the
// program.
void AddSummaryCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global);
void AddSampleDataCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global);
void AddScreenCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global);
void AddExplainCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global);
void AddShowCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global);
void AddDiffCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global);
// Lists and removes the named screens that --save-screen keeps and --screen reads.
void AddScreensCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global);
void AddBacktestCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global);
void AddBenchCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global);
void AddImportCommand(CLI::App& app, ExitStatus& exit_code);
void AddFetchCommand(CLI::App& app, ExitStatus& exit_code);
// Prints a bash completion script made from the commands and options of `app`.
void AddCompletionCommand(CLI::App& app, ExitStatus& exit_code);

}  // namespace korvane::cli
