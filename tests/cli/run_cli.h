#pragma once

// Runs the korvane-cli program built beside the tests (KORVANE_CLI_PATH) with its output captured.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace korvane::testing {

struct CliResult {
  int exit_code = -1;
  std::string out, err;
};

// Single quotes for the shell.
inline std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Runs korvane-cli with `args` (already quoted for the shell) in the current directory; stdout and
// stderr are captured through files in `scratch`.
inline CliResult RunCli(const std::filesystem::path& scratch, const std::string& args) {
  const auto out = scratch / "cli.out";
  const auto err = scratch / "cli.err";
  const std::string command = std::string("'") + KORVANE_CLI_PATH + "' " + args + " >" +
                              Quote(out) + " 2>" + Quote(err) + " </dev/null";
  const int status = std::system(command.c_str());
  CliResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

}  // namespace korvane::testing
