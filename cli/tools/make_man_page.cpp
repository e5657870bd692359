// Prints the manual page korvane-cli(1), made from the command line's own definitions; the build
// runs it after each build of korvane-cli.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "cli/man_page.h"
#include "cli/program.h"

int main() {
  CLI::App app;
  korvane::cli::GlobalOptions global;
  korvane::cli::ExitStatus exit_code = korvane::cli::kExitSuccess;
  korvane::cli::BuildProgram(app, exit_code, global);
  const std::string page = korvane::cli::ManPage(app, korvane::cli::Version());
  std::fwrite(page.data(), 1, page.size(), stdout);
  return 0;
}
