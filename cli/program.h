#pragma once

#include <CLI/CLI.hpp>

#include "cli/cli_support.h"
#include "cli/commands.h"

namespace korvane::cli {

// The program's version, as --version prints it after "korvane-cli ".
const char* Version();

// Builds the whole command line into `app`: its description, --version, -C before the command and
// every command. `exit_code` and `global` must outlive the parse; the command chosen sets
// `exit_code` when it runs.
void BuildProgram(CLI::App& app, ExitStatus& exit_code, GlobalOptions& global);

}  // namespace korvane::cli
