#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "cli/commands.h"
#include "cli/program.h"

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
  std::string message = "korvane-cli: " + korvane::QuoteText(word) + " is not a command";
  if (!closest.empty()) message += "; did you mean \"" + closest + "\"?";
  return message + "\nThe commands: " + names + " (korvane-cli --help describes them)";
}

// The words of the command line, with "--name=" (an empty value after the sign, which the parser
// would take as no value at all, eating the next word instead) given as "--name" and "".
std::vector<std::string> Words(int argc, char** argv) {
  std::vector<std::string> words;
  bool options_end = false;
  for (int k = 1; k < argc; ++k) {
    const std::string word = argv[k];
    if (word == "--") options_end = true;
    if (!options_end && word.size() > 3 && word.starts_with("--") && word.back() == '=' &&
        word.find('=') + 1 == word.size()) {
      words.push_back(word.substr(0, word.size() - 1));
      words.emplace_back();
    } else {
      words.push_back(word);
    }
  }
  // The parser takes the words last first.
  std::reverse(words.begin(), words.end());
  return words;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app;
  korvane::cli::GlobalOptions global;
  korvane::cli::ExitStatus exit_code = korvane::cli::kExitSuccess;
  korvane::cli::BuildProgram(app, exit_code, global);
  try {
    // The program's name in its usage lines, as the parser takes it from the command line.
    app.name(argv[0]);
    std::vector<std::string> words = Words(argc, argv);
    app.parse(words);
  } catch (const CLI::ParseError& e) {
    // A word left over where a command belongs: name it and suggest the closest command.
    const std::vector<std::string> rest = app.remaining();
    if (app.get_subcommands().empty() && !rest.empty() && !rest.front().empty() &&
        rest.front().front() != '-') {
      std::fprintf(stderr, "%s\n", UnknownCommand(app, rest.front()).c_str());
      return korvane::cli::kExitUsage;
    }
    // The parser's own messages echo the words they refuse: shown with escapes, as ours are.
    std::ostringstream refused;
    const int code = app.exit(e, std::cout, refused);
    const std::string shown = korvane::EscapeLines(refused.str());
    std::fwrite(shown.data(), 1, shown.size(), stderr);
    return code == 0 ? korvane::cli::kExitSuccess : korvane::cli::kExitUsage;
  }
  return exit_code;
}
