#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "base/status.h"
#include "data/formats.h"
#include "importer/form_bars.h"
#include "importer/import_plan.h"

namespace korvane {

// What an earlier import left in a data directory, read for the next import: only reading.

struct EarlierManifest {
  bool found = false;       // the folder holds a manifest of an import
  bool incomplete = false;  // its writing was interrupted while the files were renamed
  std::string text;
  std::map<std::string, std::string> values;  // first word -> the rest of the line
  // The files the import wrote, as "file" lines list them ("/"-separated, inside the folder);
  // `lists_files` is false for a manifest of an import that did not list them.
  std::set<std::string> files;
  bool lists_files = false;
  // The value of `key` as a whole number, 0 when missing.
  int Number(const std::string& key) const;
  std::string Value(const std::string& key) const;
};

// The manifest of the import in `data_dir`; not found when there is none (or it is not one).
EarlierManifest ReadEarlierManifest(const std::filesystem::path& data_dir);

// The files of the earlier import in `data_dir`: those its manifest lists, or for a manifest that
// lists none, the regular files there that bear the name of a file an import writes (series files,
// INDEX1 to INDEX9, the calendars, the code tables). Any other file is not the import's own.
std::set<std::string> EarlierImportFiles(const std::filesystem::path& data_dir,
                                         const EarlierManifest& manifest);

// The earlier import's calendars and last day, for an update (`last_day_codes` left 0). Fails,
// naming the file, when a calendar is missing or holds fewer than 300 dates.
StatusOr<EarlierDays> ReadEarlierDays(const std::filesystem::path& data_dir);

// How many of `codes` (stocks; 1001 is left out) have a bar on the last day of the import in
// `data_dir`, read from the last record of each daily file.
int CodesOnLastDay(const std::filesystem::path& data_dir, const std::set<int>& codes);

// The codes that have series files in the import in `data_dir`.
std::set<int> EarlierCodes(const std::filesystem::path& data_dir);

// A code's series files as the earlier import wrote them: their bytes (nothing for a missing
// file, taken as all empty bars) and their bars. A file there that cannot be read (no permission,
// not a regular file, too large) fails, naming it: its bars would be lost.
struct EarlierSeries {
  std::array<std::optional<std::string>, 3> bytes;
  CodeBars bars;
};
StatusOr<EarlierSeries> ReadEarlierSeries(const std::filesystem::path& data_dir, int code);

// The names of `codes` in the earlier import's INDEX files.
std::map<int, std::array<char, formats::kStockNameSize>> EarlierNames(
    const std::filesystem::path& data_dir, const std::vector<int>& codes);

}  // namespace korvane
