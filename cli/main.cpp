#include <CLI/CLI.hpp>

#include "cli/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Korvane: a stock screener for Japanese equities (command line)"};
  app.require_subcommand(1);
  int exit_code = 0;
  korvane::cli::AddSummaryCommand(app, exit_code);
  korvane::cli::AddSampleDataCommand(app, exit_code);
  korvane::cli::AddImportCommand(app, exit_code);
  korvane::cli::AddScreenCommand(app, exit_code);
  korvane::cli::AddShowCommand(app, exit_code);
  korvane::cli::AddBenchCommand(app, exit_code);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return exit_code;
}
