#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/screening_flags.h"

namespace korvane::cli {
namespace {

// What completes the value of an option or a positional argument, as a compgen action.
std::string ValueAction(const std::string& name) {
  static const std::map<std::string, std::string> actions = {
      {"-C", "-d"},
      {"--workdir", "-d"},
      {"DIR", "-d"},
      {"--settings", "-f"},
      {"--out", "-f"},
      {"FILE", "-f"},
      {"--csv", "-f"},
      {"--json", "-f"},
      {"OLD", "-f"},
      {"NEW", "-f"},
      {"--format", "-W 'table csv tsv json'"},
      {"--stocks", "-f"},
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
  if (name == "--universe") return words(UniverseWords());
  if (name == "--criterion") return words(CriterionWords(/*with_values=*/false));
  if (name == "--no-criterion") return words(CriterionWords(/*with_values=*/false));
  const auto found = actions.find(name);
  return found == actions.end() ? "" : found->second;
}

std::string Join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The names of an option as typed: "-C", "--workdir".
std::vector<std::string> Names(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& s : option.get_snames()) names.push_back("-" + s);
  for (const std::string& l : option.get_lnames()) names.push_back("--" + l);
  return names;
}

// A bash completion script for the commands and options of `app`.
std::string BashCompletion(CLI::App& app) {
  std::vector<std::string> commands;
  std::vector<std::string> global_options;
  std::set<std::string> value_options;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : Names(*option)) {
      global_options.push_back(name);
      // An option that takes a value (a flag takes none, so the word after it is completed).
      if (option->get_items_expected_max() > 0) value_options.insert(name);
    }
  }
  std::string per_command;
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    commands.push_back(command->get_name());
    std::vector<std::string> options;
    std::string positional_action;
    for (const CLI::Option* option : command->get_options()) {
      if (!option->nonpositional()) {
        // The first positional argument with an action completes every positional word.
        if (positional_action.empty()) positional_action = ValueAction(option->get_name(true));
        continue;
      }
      for (const std::string& name : Names(*option)) {
        options.push_back(name);
        if (option->get_items_expected_max() > 0) value_options.insert(name);
      }
    }
    per_command += "    " + command->get_name() + ")\n";
    per_command += "      if [[ $cur == -* ]]; then\n";
    per_command += "        COMPREPLY=($(compgen -W '" + Join(options) + "' -- \"$cur\"))\n";
    if (!positional_action.empty()) {
      per_command += "      else\n";
      per_command += "        COMPREPLY=($(compgen " + positional_action + " -- \"$cur\"))\n";
    }
    per_command += "      fi\n      ;;\n";
  }

  std::string values;
  std::vector<std::string> free_values;
  for (const std::string& name : value_options) {
    const std::string action = ValueAction(name);
    if (action.empty()) {
      free_values.push_back(name);
    } else {
      values += "    " + name + ")\n      COMPREPLY=($(compgen " + action +
                " -- \"$cur\"))\n      return\n      ;;\n";
    }
  }
  if (!free_values.empty()) {
    std::string pattern;
    for (const std::string& name : free_values) pattern += (pattern.empty() ? "" : "|") + name;
    values += "    " + pattern + ")\n      return\n      ;;\n";
  }

  std::string skip;  // the options before the command that take a value
  for (const std::string& name : global_options) {
    if (value_options.count(name)) skip += (skip.empty() ? "" : "|") + name;
  }

  std::string script =
      "# bash completion for korvane-cli, made by `korvane-cli completion bash`.\n"
      "_korvane_cli() {\n"
      "  local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
      "  local prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "  local command=\"\" i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case \"${COMP_WORDS[i]}\" in\n";
  if (!skip.empty()) script += "      " + skip + ") ((i++)) ;;\n";
  script +=
      "      -*) ;;\n"
      "      *) command=\"${COMP_WORDS[i]}\"; break ;;\n"
      "    esac\n"
      "  done\n"
      "  COMPREPLY=()\n"
      "  case \"$prev\" in\n" +
      values +
      "  esac\n"
      "  case \"$command\" in\n"
      "    \"\")\n"
      "      COMPREPLY=($(compgen -W '" +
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
      ->check(CLI::IsMember({"bash"}));
  // The callback keeps the option's string alive as long as the program's options.
  command->callback([shell, &app, &exit_code] {
    const std::string script = BashCompletion(app);
    std::fwrite(script.data(), 1, script.size(), stdout);
    exit_code = kExitSuccess;
  });
}

}  // namespace korvane::cli
