#include "cli/program.h"

#include "cli/commands.h"

namespace korvane::cli {

const char* Version() { return KORVANE_VERSION; }

void BuildProgram(CLI::App& app, ExitStatus& exit_code, GlobalOptions& global) {
  app.description("Korvane: a stock screener for Japanese equities (command line)");
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("korvane-cli ") + Version());
  app.add_option("-C,--workdir", global.workdir,
                 "Working directory of the command that follows (its own -C wins)");
  AddSummaryCommand(app, exit_code, global);
  AddSampleDataCommand(app, exit_code, global);
  AddImportCommand(app, exit_code);
  AddFetchCommand(app, exit_code);
  AddScreenCommand(app, exit_code, global);
  AddExplainCommand(app, exit_code, global);
  AddShowCommand(app, exit_code, global);
  AddDiffCommand(app, exit_code, global);
  AddScreensCommand(app, exit_code, global);
  AddBacktestCommand(app, exit_code, global);
  AddBenchCommand(app, exit_code, global);
  AddCompletionCommand(app, exit_code);
}

}  // namespace korvane::cli
