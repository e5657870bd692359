#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace korvane {

// The first run from the desktop: a working directory without "driver" is given one by one of
// these choices, through the core. None is a widget; each returns what the window shows.

// The working directory of a start from the desktop: "korvane" in the XDG data folder
// ($XDG_DATA_HOME, by default ~/.local/share).
std::filesystem::path DesktopWorkdir();

// Whether `workdir` holds a "driver" (of any content: a broken one is reported by the start-up).
bool HasDriverFile(const std::filesystem::path& workdir);

// What a choice did: `done` when "driver" has been written and the window may start; `message`
// (Japanese) says what went wrong, or with `done` what was made. A choice that is not done leaves
// `workdir` as it was, but for an import whose "driver" could not be written (its message says
// where the prices are).
struct FirstRunResult {
  bool done = false;
  QString message;
};

// Makes `workdir` (and the folders above it) when missing.
FirstRunResult MakeWorkdir(const std::filesystem::path& workdir);

// The data folder of a market-data package: checked by loading its daily calendars as the
// start-up does, then named in "driver".
FirstRunResult UseDataFolder(const std::filesystem::path& workdir,
                             const std::filesystem::path& data_dir);

// Daily prices from CSV files (long files, per-code files or folders of them) and an optional
// stock list: imported into "data" below `workdir`, which "driver" then names. `progress`
// receives a line such as "読み込み中… 40%" now and then.
FirstRunResult ImportCsvFiles(const std::filesystem::path& workdir,
                              const std::vector<std::filesystem::path>& sources,
                              const std::optional<std::filesystem::path>& stock_list,
                              const std::function<void(const QString&)>& progress);

// The sample market (about 3,900 made-up stocks) written into `workdir` with its "driver".
FirstRunResult MakeSampleMarket(const std::filesystem::path& workdir);

}  // namespace korvane
