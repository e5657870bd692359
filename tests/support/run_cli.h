#pragma once

// Runs the korvane-cli program built beside the tests as a subprocess, as a person or a script
// does, with its output captured. A run that does not end within kCliTimeLimit is killed, so a
// hang fails its test instead of stalling the suite.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace korvane::testing {

struct CliResult {
  int exit_code = -1;  // -SIGNAL when killed by a signal; kCliTimedOut when it did not end
  std::string out, err;
};

inline constexpr int kCliTimedOut = -1000;
inline constexpr std::chrono::seconds kCliTimeLimit{120};

// `path` in single quotes for the shell.
std::string ShellQuote(const std::filesystem::path& path);

// Starts korvane-cli with `args` without waiting for it: stdin from /dev/null, stdout to `out`,
// stderr to `err` (the same file when they are equal). Returns its process id.
pid_t StartCli(const std::vector<std::string>& args, const std::filesystem::path& out,
               const std::filesystem::path& err);
// Waits for a started run: its exit status, -SIGNAL, or kCliTimedOut (then it was killed).
int WaitCli(pid_t pid);

// Runs korvane-cli with `args` to its end in the current directory; the output passes through
// files in `scratch`.
CliResult RunCli(const std::filesystem::path& scratch, const std::vector<std::string>& args);
// The same with the arguments as one text, quoted for the shell.
CliResult RunCli(const std::filesystem::path& scratch, const std::string& args);
// The same, run in the directory `cwd` (relative paths in `args` are relative to it).
CliResult RunCliIn(const std::filesystem::path& cwd, const std::string& args);
CliResult RunCliIn(const std::filesystem::path& cwd, const std::vector<std::string>& args);

}  // namespace korvane::testing
