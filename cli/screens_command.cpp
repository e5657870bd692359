/*
 * Backs the `screens` command and its `rm` subcommand over the named screens saved in the working
 * directory. Both share one heap-held ScreensOptions, which CLI11 fills while parsing and the
 * callbacks read afterwards. The `screens` callback lists through ListScreens unless `rm` was
 * parsed, in which case `rm`'s own callback has already removed the screen and set the exit
 * status.
 */
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "base/message_text.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/screening_flags.h"
#include "screening/screen_record.h"
#include "settings/named_screens.h"

namespace korvane::cli {
namespace {

struct ScreensOptions {
  std::optional<std::string> workdir;
  std::string remove;  // the name after `rm`
};

void Error(const std::string& message) { PrintError("screens", message); }

// Each saved screen on its lines: the name and universe, then each ticked criterion with its
// numbers; a screen that cannot be read says why.
ExitStatus ListScreens(const std::filesystem::path& workdir) {
  // An empty list gets a hint rather than an error and exits successfully.
  const std::vector<std::string> names = ListNamedScreens(workdir);
  if (names.empty()) {
    std::printf("no saved screens in %s (save one with screen --save-screen NAME)\n",
                (workdir / kScreensFolder).c_str());
    return kExitSuccess;
  }
  // A screen that cannot be read is reported and skipped so the rest still list, but it turns the
  // final status into failure.
  ExitStatus exit_code = kExitSuccess;
  for (const std::string& name : names) {
    const auto settings = ReadNamedScreen(workdir, name);
    if (!settings.ok()) {
      Error(settings.status().message());
      exit_code = kExitFailure;
      continue;
    }
    const ScreenRecord record = ScreenRecordOf(*settings, 0, 0);
    std::printf("%s: %s\n", name.c_str(), UniverseDescription(settings->universe).c_str());
    if (record.criteria.empty()) std::printf("  no criterion ticked\n");
    for (const ScreenCriterionRecord& c : record.criteria) {
      std::printf("  %s: %s\n", c.caption.c_str(), c.condition.c_str());
    }
  }
  return exit_code;
}

}  // namespace

void AddScreensCommand(CLI::App& app, ExitStatus& exit_code, const GlobalOptions& global) {
  auto* command = app.add_subcommand(
      "screens",
      "List the saved screens (screens/NAME.csv of the working directory) with their criteria; "
      "`screens rm NAME` removes one");
  // Shared so the storage bound to the options outlives this function; each callback holds its own
  // copy of the pointer.
  auto options = std::make_shared<ScreensOptions>();
  AddWorkdirOption(*command, options->workdir);
  auto* rm = command->add_subcommand("rm", "Remove a saved screen");
  rm->add_option("NAME", options->remove, "The screen's name")->required();
  // -C after the name belongs to `screens`, as after any other command.
  rm->fallthrough();
  rm->callback([options, &exit_code, &global] {
    const std::filesystem::path workdir = Workdir(options->workdir, global);
    const Status removed = RemoveNamedScreen(workdir, options->remove);
    if (!removed.ok()) {
      Error(removed.message());
      // A bad or unknown name is the user's mistake and exits as usage; any other kind of failure
      // exits as failure.
      exit_code =
          removed.kind() == StatusKind::kInvalidArgument || removed.kind() == StatusKind::kNotFound
              ? kExitUsage
              : kExitFailure;
      return;
    }
    std::fprintf(stderr, "removed the screen %s\n", QuoteText(options->remove).c_str());
    exit_code = kExitSuccess;
  });
  command->callback([rm, options, &exit_code, &global] {
    // Listing after a removal would print a second output and overwrite the exit status that rm
    // set.
    if (rm->parsed()) return;
    exit_code = ListScreens(Workdir(options->workdir, global));
  });
}

}  // namespace korvane::cli
