#include "tests/support/run_cli.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace korvane::testing {

std::string ShellQuote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

CliResult RunCli(const std::filesystem::path& cwd, const std::string& args) {
  TempDir capture;
  const auto out = capture / "cli.out";
  const auto err = capture / "cli.err";
  const std::string command = "cd " + ShellQuote(cwd) + " && '" KORVANE_CLI_PATH "' " + args +
                              " >" + ShellQuote(out) + " 2>" + ShellQuote(err) + " </dev/null";
  const int status = std::system(command.c_str());
  CliResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

}  // namespace korvane::testing
