// The manual page korvane-cli(1) that the build writes: it names every command, every option and
// every argument of the command line as it is defined now, and nothing else, and man reads it.

#include "cli/man_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/program.h"
#include "tests/support/run_cli.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using Names = std::map<std::string, std::set<std::string>>;  // by command ("" before it)

std::string Unescape(std::string text) {
  return std::regex_replace(std::regex_replace(text, std::regex(R"(\\-)"), "-"),
                            std::regex(R"(\\e)"), "\\");
}

// The names each section of the page lists in the tags of its entries: the options in bold, the
// arguments in italics; the files are left aside.
Names PageNames(const std::string& page) {
  Names names;
  std::string section;
  bool tag = false;
  bool listed = false;  // in OPTIONS or a command's section
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".SH ", 0) == 0) {
      listed = line == ".SH OPTIONS";
      section.clear();
    } else if (line.rfind(".SS \"korvane\\-cli ", 0) == 0) {
      listed = true;
      section = Unescape(line.substr(18, line.size() - 19));
      names[section];
    } else if (line == ".TP") {
      tag = listed;
    } else if (tag) {
      tag = false;
      static const std::regex bold(R"(\\fB([^\\]*(\\-[^\\]*)*)\\fR)");
      bool option = false;
      for (std::sregex_iterator m(line.begin(), line.end(), bold), end; m != end; ++m) {
        names[section].insert(Unescape((*m)[1]));
        option = true;
      }
      static const std::regex italic(R"(^\[?\\fI([^\\]*)\\fR)");
      std::smatch m;
      if (!option && std::regex_search(line, m, italic)) names[section].insert(m[1]);
    }
  }
  return names;
}

// The same from the definitions: every option's names (help aside in the commands, which the
// page names once before them) and every argument's name.
Names DefinedNames(CLI::App& app) {
  Names names;
  const auto add = [](CLI::App& command, std::set<std::string>& into, bool help) {
    for (const CLI::Option* option : command.get_options()) {
      if (!help && (option == command.get_help_ptr() || option == command.get_help_all_ptr())) {
        continue;
      }
      if (!option->nonpositional()) {
        into.insert(option->get_name(true));
        continue;
      }
      for (const std::string& s : option->get_snames()) into.insert("-" + s);
      for (const std::string& l : option->get_lnames()) into.insert("--" + l);
    }
  };
  add(app, names[""], true);
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    add(*command, names[command->get_name()], false);
  }
  return names;
}

TEST(ManPage, TheBuiltPageListsEveryCommandOptionAndArgument) {
  CLI::App app;
  cli::GlobalOptions global;
  cli::ExitStatus exit_code = cli::kExitSuccess;
  cli::BuildProgram(app, exit_code, global);
  const Names defined = DefinedNames(app);
  ASSERT_GT(defined.size(), 10u);
  ASSERT_TRUE(defined.at("screen").count("--criterion"));
  ASSERT_TRUE(defined.at("explain").count("CODE"));

  const std::string built = testing::ReadFile(KORVANE_CLI_MAN_PAGE);
  ASSERT_FALSE(built.empty()) << KORVANE_CLI_MAN_PAGE;
  EXPECT_EQ(built, cli::ManPage(app, cli::Version()));
  EXPECT_EQ(PageNames(built), defined);
  // What an option cannot go with is said.
  EXPECT_NE(built.find("Not with \\-\\-bar."), std::string::npos);
}

TEST(ManPage, ManFormatsThePageWithoutWarnings) {
  if (std::system("command -v man > /dev/null 2>&1") != 0) GTEST_SKIP() << "no man here";
  testing::TempDir dir;
  const std::string out = (dir / "page.txt").string();
  const std::string err = (dir / "warnings.txt").string();
  const std::string command = "LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l " +
                              testing::ShellQuote(KORVANE_CLI_MAN_PAGE) + " > " +
                              testing::ShellQuote(out) + " 2> " + testing::ShellQuote(err);
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(testing::ReadFile(err), "");
  const std::string text = testing::ReadFile(out);
  EXPECT_NE(text.find("korvane-cli screen"), std::string::npos);
  EXPECT_NE(text.find("--keep-history"), std::string::npos);
}

}  // namespace
}  // namespace korvane
