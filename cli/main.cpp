#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace {

// The number of single-character insertions, deletions and substitutions that turn `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The message for a word that is not a command: the closest command when one is near.
std::string UnknownCommand(CLI::App& app, const std::string& word) {
  std::string closest, names;
  size_t best = word.size();
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    const std::string& name = command->get_name();
    names += (names.empty() ? "" : ", ") + name;
    const size_t distance = EditDistance(word, name);
    // A command that starts with the word counts as near too ("exp" for "explain").
    const bool prefix = name.rfind(word, 0) == 0;
    if ((distance < best && distance <= std::max<size_t>(2, name.size() / 3)) ||
        (prefix && closest.empty())) {
      best = prefix ? 0 : distance;
      closest = name;
    }
  }
  std::string message = "korvane-cli: \"" + word + "\" is not a command";
  if (!closest.empty()) message += "; did you mean \"" + closest + "\"?";
  return message + "\nThe commands: " + names + " (korvane-cli --help describes them)";
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Korvane: a stock screener for Japanese equities (command line)"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "korvane-cli " KORVANE_VERSION);
  korvane::cli::GlobalOptions global;
  app.add_option("-C,--workdir", global.workdir,
                 "Working directory of the command that follows (its own -C wins)");
  int exit_code = 0;
  korvane::cli::AddSummaryCommand(app, exit_code, global);
  korvane::cli::AddSampleDataCommand(app, exit_code, global);
  korvane::cli::AddImportCommand(app, exit_code);
  korvane::cli::AddScreenCommand(app, exit_code, global);
  korvane::cli::AddExplainCommand(app, exit_code, global);
  korvane::cli::AddShowCommand(app, exit_code, global);
  korvane::cli::AddDiffCommand(app, exit_code, global);
  korvane::cli::AddScreensCommand(app, exit_code, global);
  korvane::cli::AddBacktestCommand(app, exit_code, global);
  korvane::cli::AddBenchCommand(app, exit_code, global);
  korvane::cli::AddCompletionCommand(app, exit_code);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // A word left over where a command belongs: name it and suggest the closest command.
    const std::vector<std::string> rest = app.remaining();
    if (app.get_subcommands().empty() && !rest.empty() && !rest.front().empty() &&
        rest.front().front() != '-') {
      std::fprintf(stderr, "%s\n", UnknownCommand(app, rest.front()).c_str());
      return 2;
    }
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  return exit_code;
}
