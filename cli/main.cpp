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

// The message for a word that is not a command: the closest command when one is near.
std::string UnknownCommand(CLI::App& app, const std::string& word) {
  std::vector<std::string> names;
  std::string list;
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    names.push_back(command->get_name());
    list += (list.empty() ? "" : ", ") + command->get_name();
  }
  std::string message = "korvane-cli: " + korvane::QuoteText(word) + " is not a command";
  const std::string closest = korvane::cli::NearestWord(word, names);
  if (!closest.empty()) message += "; did you mean \"" + closest + "\"?";
  return message + "\nThe commands: " + list + " (korvane-cli --help describes them)";
}

// The message for an option the command does not have ("--univers"), with the nearest of its
// options; empty when no word left over looks like an option.
std::string UnknownOption(const CLI::App& command, const std::vector<std::string>& rest) {
  for (const std::string& word : rest) {
    if (word.size() < 2 || word.front() != '-' || word == "--") continue;
    const std::string name = word.substr(0, word.find('='));
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
      if (!option->nonpositional()) continue;
      for (const std::string& s : option->get_snames()) names.push_back("-" + s);
      for (const std::string& l : option->get_lnames()) names.push_back("--" + l);
    }
    const std::string closest = korvane::cli::NearestWord(name, names);
    return "korvane-cli " + command.get_name() + ": " + korvane::QuoteText(name) +
           " is not an option of this command" +
           (closest.empty() ? "" : "; did you mean \"" + closest + "\"?") + "\nkorvane-cli " +
           command.get_name() + " --help lists its options";
  }
  return "";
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
    // An option the command lacks: name it and suggest the closest option.
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
      const CLI::App* command = &app;
      while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
      const std::vector<std::string> words = command->remaining();
      const std::string message = UnknownOption(*command, words);
      if (!message.empty()) {
        const std::string shown = korvane::EscapeLines(message);
        std::fprintf(stderr, "%s\n", shown.c_str());
        return korvane::cli::kExitUsage;
      }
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
