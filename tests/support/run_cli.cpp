#include "tests/support/run_cli.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace korvane::testing {
namespace {

// Starts `words` (the program first) in `cwd` (the current directory when empty).
pid_t Spawn(std::vector<std::string> words, const std::filesystem::path& out,
            const std::filesystem::path& err, const std::filesystem::path& cwd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err == out) {
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

CliResult Finish(pid_t pid, const std::filesystem::path& out, const std::filesystem::path& err) {
  CliResult result;
  result.exit_code = WaitCli(pid);
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return result;
}

std::vector<std::string> ShellWords(const std::string& args) {
  return {"/bin/sh", "-c", std::string("'") + KORVANE_CLI_PATH + "' " + args};
}

}  // namespace

std::string ShellQuote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

pid_t StartCli(const std::vector<std::string>& args, const std::filesystem::path& out,
               const std::filesystem::path& err) {
  std::vector<std::string> words{KORVANE_CLI_PATH};
  words.insert(words.end(), args.begin(), args.end());
  return Spawn(std::move(words), out, err, {});
}

int WaitCli(pid_t pid) {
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

CliResult RunCli(const std::filesystem::path& scratch, const std::vector<std::string>& args) {
  const auto out = scratch / "cli.out";
  const auto err = scratch / "cli.err";
  return Finish(StartCli(args, out, err), out, err);
}

CliResult RunCli(const std::filesystem::path& scratch, const std::string& args) {
  const auto out = scratch / "cli.out";
  const auto err = scratch / "cli.err";
  return Finish(Spawn(ShellWords(args), out, err, {}), out, err);
}

CliResult RunCliIn(const std::filesystem::path& cwd, const std::string& args) {
  TempDir capture;
  const auto out = capture / "cli.out";
  const auto err = capture / "cli.err";
  return Finish(Spawn(ShellWords(args), out, err, cwd), out, err);
}

CliResult RunCliIn(const std::filesystem::path& cwd, const std::vector<std::string>& args) {
  TempDir capture;
  const auto out = capture / "cli.out";
  const auto err = capture / "cli.err";
  std::vector<std::string> words{KORVANE_CLI_PATH};
  words.insert(words.end(), args.begin(), args.end());
  return Finish(Spawn(std::move(words), out, err, cwd), out, err);
}

}  // namespace korvane::testing
