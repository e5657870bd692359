#include "cli/man_page.h"

#include <vector>

namespace korvane::cli {
namespace {

// Text made safe for roff: a backslash is written \e, a hyphen \-, and a line that would start
// with a control character is guarded.
std::string Escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// Paragraph text: every line escaped and guarded; blank lines become paragraph breaks, and the
// indented lines of a list or table are set as they are, without filling.
std::string Paragraphs(const std::string& text) {
  std::string out;
  bool unfilled = false;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    const bool blank = line.find_first_not_of(' ') == std::string::npos;
    const bool indented = !blank && line.front() == ' ';
    if (unfilled && !indented) {
      out += ".fi\n";
      unfilled = false;
    }
    if (blank) {
      if (!out.empty() && out.substr(out.size() - 4) != ".PP\n") out += ".PP\n";
    } else {
      if (indented && !unfilled) {
        out += ".nf\n";
        unfilled = true;
      }
      out += "\\&" + Escape(line) + "\n";
    }
    start = end + 1;
  }
  if (unfilled) out += ".fi\n";
  return out;
}

std::string Bold(const std::string& text) { return "\\fB" + Escape(text) + "\\fR"; }
std::string Italic(const std::string& text) { return "\\fI" + Escape(text) + "\\fR"; }

// The names of an option as typed: "-C", "--workdir".
std::vector<std::string> Names(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& s : option.get_snames()) names.push_back("-" + s);
  for (const std::string& l : option.get_lnames()) names.push_back("--" + l);
  return names;
}

bool IsHelp(const CLI::App& app, const CLI::Option* option) {
  return option == app.get_help_ptr() || option == app.get_help_all_ptr();
}

// "CODE...", "[FILE]": a positional argument as the synopsis shows it.
std::string PositionalText(const CLI::Option& option) {
  std::string text = Italic(option.get_name(true));
  if (option.get_items_expected_max() > 1) text += "...";
  return option.get_required() ? text : "[" + text + "]";
}

// One option as a tagged paragraph: its names and value, then its description, its default and
// the options it cannot go with.
std::string OptionEntry(const CLI::Option& option) {
  std::string tag;
  for (const std::string& name : Names(option)) tag += (tag.empty() ? "" : ", ") + Bold(name);
  if (option.get_items_expected_max() > 0) {
    // "INT:INT in [20 - 8000]" names the type, then its check: the page says the type.
    std::string type = option.get_type_name();
    type = type.substr(0, type.find(':'));
    tag += " " + Italic(type.empty() ? "VALUE" : type);
  }
  std::string text = option.get_description();
  if (!text.empty() && text.back() != '.') text += ".";
  if (option.get_items_expected_max() > 1) {
    text += " May be given more than once.";
  }
  if (option.get_required()) text += " Required.";
  if (!option.get_default_str().empty()) text += " Default: " + option.get_default_str() + ".";
  for (const CLI::Option* other : option.get_excludes()) {
    text += " Not with " + other->get_name() + ".";
  }
  return ".TP\n" + tag + "\n" + Paragraphs(text);
}

std::string PositionalEntry(const CLI::Option& option) {
  std::string text = option.get_description();
  if (!text.empty() && text.back() != '.') text += ".";
  return ".TP\n" + PositionalText(option) + "\n" + Paragraphs(text);
}

std::string Command(const CLI::App& command) {
  std::string synopsis = Bold("korvane-cli " + command.get_name());
  std::string positionals, options;
  for (const CLI::Option* option : command.get_options()) {
    if (IsHelp(command, option)) continue;
    if (option->nonpositional()) {
      options += OptionEntry(*option);
    } else {
      synopsis += " " + PositionalText(*option);
      positionals += PositionalEntry(*option);
    }
  }
  if (!options.empty()) synopsis += " [" + Italic("OPTIONS") + "]";
  std::string text = ".SS \"korvane\\-cli " + Escape(command.get_name()) + "\"\n";
  text += synopsis + "\n.PP\n" + Paragraphs(command.get_description() + ".");
  text += positionals + options;
  const std::string footer = command.get_footer();
  if (footer.find_first_not_of(" \n") != std::string::npos) {
    text += ".PP\n" + Paragraphs(footer);
  }
  return text;
}

}  // namespace

std::string ManPage(CLI::App& app, const std::string& version) {
  std::string page =
      ".\\\" korvane-cli(1), made by the build from the command line's own definitions.\n"
      ".TH KORVANE\\-CLI 1 \"\" \"korvane\\-cli " +
      Escape(version) + "\" \"User Commands\"\n";
  page += ".SH NAME\nkorvane\\-cli \\- screen Japanese equities from the command line\n";
  page += ".SH SYNOPSIS\n" + Bold("korvane-cli") + " [" + Bold("-C") + " " + Italic("DIR") + "] " +
          Italic("COMMAND") + " [" + Italic("ARGUMENTS") + "]\n.br\n" + Bold("korvane-cli") + " " +
          Bold("--version") + "\n.br\n" + Bold("korvane-cli") + " [" + Italic("COMMAND") + "] " +
          Bold("--help") + "\n";
  page += ".SH DESCRIPTION\n" + Paragraphs(app.get_description() + ".") + ".PP\n" +
          Paragraphs(
              "korvane-cli works in a working directory (the current one, or the one -C names). "
              "Its file driver names the data directory of the market-data package as its first "
              "comma-separated item; the settings file Zarek8Env.csv and the results file "
              "Zarek8.TXT live beside it. Every text file it writes is Shift-JIS with CR LF line "
              "ends, written to a temporary file and renamed into place. The only file it writes "
              "into the data directory is the universe work file KENKUBUN.TBL.\n\nkorvane(1) is "
              "the window over the same working directory.");
  page += ".SH OPTIONS\n";
  for (const CLI::Option* option : app.get_options()) {
    if (option->nonpositional()) page += OptionEntry(*option);
  }
  page += ".SH COMMANDS\n";
  for (const CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    page += Command(*command);
  }
  page += ".SH EXIT STATUS\n" +
          Paragraphs(
              "0 when the command did its work; 1 when a failure was reported while working (a "
              "file that could not be written, a universe the builder reported a failure for, a "
              "benchmark whose results differ from the reference); 2 for usage errors and "
              "unreadable inputs, with nothing written. screen exits 3 when it wrote its results "
              "but some series files could not be read whole (each named in a warning), so a "
              "stock that would have passed may be missing. backtest exits 130 when stopped with "
              "Ctrl-C, writing nothing.");
  page += ".SH FILES\n";
  const std::pair<const char*, const char*> files[] = {
      {"driver", "names the data directory (a relative one is taken from the working directory)"},
      {"Zarek8Env.csv", "the settings: the criteria, their numbers and the universe"},
      {"Zarek8.TXT", "the results of the last screening"},
      {"INPTMP1, INPTMP2, ...", "the my-fund lists of the universe choice myfund"},
      {"history/YYYYMMDD.TXT", "copies of the results kept by screen --keep-history"},
      {"KENKUBUN.TBL", "the universe work file, in the data directory"},
  };
  for (const auto& [name, what] : files) {
    page += ".TP\n" + Italic(name) + "\n" + Paragraphs(std::string(what) + ".");
  }
  page += ".SH SEE ALSO\n" + Bold("korvane") + "(1), /usr/share/doc/korvane/README.md\n";
  return page;
}

}  // namespace korvane::cli
