#pragma once

// Runs korvane-cli as a subprocess, as a person or a script does. KORVANE_CLI_PATH names it.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace korvane::testing {

struct CliResult {
  int exit_code = -1;  // -SIGNAL when killed by a signal; kCliTimedOut when it did not end
  std::string out, err;
};

// A run that has not ended after this long is taken to hang: it is killed and the test fails.
inline constexpr int kCliTimedOut = -1000;
inline constexpr std::chrono::seconds kCliTimeLimit{120};

// Starts korvane-cli with `args` without waiting for it: stdin from /dev/null, stdout to `out`,
// stderr to `err` (the same file when they are equal). Returns its process id.
inline pid_t StartCli(const std::vector<std::string>& args, const std::filesystem::path& out,
                      const std::filesystem::path& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err == out) {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<std::string> words{KORVANE_CLI_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, KORVANE_CLI_PATH, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for a started korvane-cli: its exit code, -SIGNAL when a signal ended it, kCliTimedOut
// (after killing it) when it has not ended within the time limit.
inline int WaitCli(pid_t pid) {
  if (pid < 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + kCliTimeLimit;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return kCliTimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Runs korvane-cli with `args` to its end; its output is kept in files in `scratch` meanwhile.
inline CliResult RunCli(const std::filesystem::path& scratch,
                        const std::vector<std::string>& args) {
  const auto out = scratch / "cli.out";
  const auto err = scratch / "cli.err";
  CliResult result;
  result.exit_code = WaitCli(StartCli(args, out, err));
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

}  // namespace korvane::testing
