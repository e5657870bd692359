#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/screening_flags.h"

namespace korvane::cli {
namespace {

// What completes the value of an option or a positional argument of `command`, as a compgen
// action; empty for a value no list or file completes (a number, a date, a name).
std::string ValueAction(const std::string& command, const std::string& name) {
  // Where one name means different things in different commands.
  static const std::map<std::string, std::string> by_command = {
      {"import --to", "-d"},     {"fetch --to", "-d"},     {"backtest --to", ""},
      {"import --stocks", "-f"}, {"fetch --stocks", "-f"}, {"sample-data --stocks", ""},
      {"backtest --json", "-f"}, {"explain --json", ""},
  };
  static const std::map<std::string, std::string> actions = {
      {"-C", "-d"},
      {"--workdir", "-d"},
      {"DIR", "-d"},
      {"--settings", "-f"},
      {"--out", "-f"},
      {"--results", "-f"},
      {"FILE", "-f"},
      {"SOURCE", "-f"},
      {"--csv", "-f"},
      {"OLD", "-f"},
      {"NEW", "-f"},
      {"--format", "-W 'table csv tsv json'"},
      {"--prices", "-W 'raw adjusted auto'"},
      {"--index", "-f"},
      {"--api-key-file", "-f"},
      {"--plan", "-W 'free light standard premium'"},
      {"SHELL", "-W 'bash'"},
  };
  const auto words = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& word : list) text += (text.empty() ? "" : " ") + word;
    return "-W '" + text + "'";
  };
  if (const auto found = by_command.find(command + " " + name); found != by_command.end()) {
    return found->second;
  }
  if (name == "--universe") return words(UniverseWords());
  if (name == "--criterion") return words(CriterionWords(/*with_all=*/false));
  if (name == "--no-criterion") return words(CriterionWords(/*with_all=*/true));
  const auto found = actions.find(name);
  return found == actions.end() ? "" : found->second;
}

std::string Join(const std::vector<std::string>& words, const std::string& between = " ") {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
  return text;
}

// The names of an option as typed: "-C", "--workdir".
std::vector<std::string> Names(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& s : option.get_snames()) names.push_back("-" + s);
  for (const std::string& l : option.get_lnames()) names.push_back("--" + l);
  return names;
}

// A `case "$prev"` that completes the value after each option of `options` that takes one (a
// flag takes none, so the word after it is completed as any other), and returns; `indent` leads
// each line.
template <typename Options>
std::string ValueCases(const std::string& command, const Options& options,
                       const std::string& indent) {
  std::map<std::string, std::vector<std::string>> by_action;  // action -> option names
  for (const CLI::Option* option : options) {
    if (!option->nonpositional() || option->get_items_expected_max() == 0) continue;
    for (const std::string& name : Names(*option)) {
      by_action[ValueAction(command, name)].push_back(name);
    }
  }
  if (by_action.empty()) return "";
  std::string text = indent + "case \"$prev\" in\n";
  for (const auto& [action, names] : by_action) {
    text += indent + "  " + Join(names, "|") + ")\n";
    if (!action.empty()) text += indent + "    COMPREPLY=($(compgen " + action + " -- \"$cur\"))\n";
    text += indent + "    return\n" + indent + "    ;;\n";
  }
  return text + indent + "esac\n";
}

// A bash completion script for the commands and options of `app`.
std::string BashCompletion(CLI::App& app) {
  std::vector<std::string> commands;
  std::vector<std::string> global_options;
  std::vector<std::string> skip;  // the options before the command that take a value
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : Names(*option)) {
      global_options.push_back(name);
      if (option->get_items_expected_max() > 0) skip.push_back(name);
    }
  }
  std::string per_command;
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    const std::string name = command->get_name();
    commands.push_back(name);
    std::vector<std::string> options;
    std::string positional_action;
    for (const CLI::Option* option : command->get_options()) {
      if (!option->nonpositional()) {
        // The first positional argument with an action completes every positional word.
        if (positional_action.empty()) {
          positional_action = ValueAction(name, option->get_name(true));
        }
        continue;
      }
      for (const std::string& option_name : Names(*option)) options.push_back(option_name);
    }
    per_command += "    " + name + ")\n";
    per_command += ValueCases(name, command->get_options(), "      ");
    per_command += "      if [[ $cur == -* ]]; then\n";
    per_command += "        COMPREPLY=($(compgen -W '" + Join(options) + "' -- \"$cur\"))\n";
    if (!positional_action.empty()) {
      per_command += "      else\n";
      per_command += "        COMPREPLY=($(compgen " + positional_action + " -- \"$cur\"))\n";
    }
    per_command += "      fi\n      ;;\n";
  }

  std::string script =
      "# bash completion for korvane-cli, made by `korvane-cli completion bash`.\n"
      "_korvane_cli() {\n"
      "  local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
      "  local prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "  local command=\"\" i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case \"${COMP_WORDS[i]}\" in\n";
  if (!skip.empty()) script += "      " + Join(skip, "|") + ") ((i++)) ;;\n";
  script +=
      "      -*) ;;\n"
      "      *) command=\"${COMP_WORDS[i]}\"; break ;;\n"
      "    esac\n"
      "  done\n"
      "  COMPREPLY=()\n"
      "  case \"$command\" in\n"
      "    \"\")\n" +
      ValueCases("", app.get_options(), "      ") + "      COMPREPLY=($(compgen -W '" +
      Join(commands) + " " + Join(global_options) +
      "' -- \"$cur\"))\n"
      "      ;;\n" +
      per_command +
      "  esac\n"
      "}\n"
      "complete -o filenames -F _korvane_cli korvane-cli\n";
  return script;
}

}  // namespace

void AddCompletionCommand(CLI::App& app, ExitStatus& exit_code) {
  auto* command = app.add_subcommand(
      "completion",
      "Print a shell completion script: `source <(korvane-cli completion bash)` in ~/.bashrc");
  auto shell = std::make_shared<std::string>();
  command->add_option("SHELL", *shell, "The shell; only bash is made")
      ->required()
      ->check(OneOf({"bash"}, "shell this program completes", "shells"));
  // The callback keeps the option's string alive as long as the program's options.
  command->callback([shell, &app, &exit_code] {
    const std::string script = BashCompletion(app);
    std::fwrite(script.data(), 1, script.size(), stdout);
    exit_code = kExitSuccess;
  });
}

}  // namespace korvane::cli
