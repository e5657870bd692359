#pragma once

#include <filesystem>
#include <string>

namespace korvane::testing {

struct CliResult {
  int exit_code = -1;
  std::string out, err;
};

// Runs korvane-cli with `args` (already quoted for the shell) in the directory `cwd`, stdout and
// stderr captured.
CliResult RunCli(const std::filesystem::path& cwd, const std::string& args);

// `path` in single quotes for the shell.
std::string ShellQuote(const std::filesystem::path& path);

}  // namespace korvane::testing
