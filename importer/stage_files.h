#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/formats.h"
#include "importer/form_bars.h"
#include "importer/import_plan.h"
#include "importer/stock_list.h"

namespace korvane {

// The bytes of every file an import writes, made from values alone; the commit writes them.

// A file of the data directory and its bytes.
struct StagedFile {
  std::string relative;  // "/"-separated, inside the data directory
  std::string bytes;
};

// The series files of a code: d, w and m in the order of `bars`.
std::array<StagedFile, 3> SeriesFiles(int code, const CodeBars& bars);

// The relative path of a code's series file of `period`.
std::string SeriesFileOf(int code, int period);

// The calendars date.day, DATE.WEK and date.mon of the plan.
std::vector<StagedFile> CalendarFiles(const ImportPlan& plan);

// INDEX1 to INDEX9 of the codes written (ascending): each named by the stock list, else by the
// earlier import (`earlier_names`), else by its code. A name Shift-JIS cannot hold is written with
// "?" and reported through `note`, naming `list_name` and the line.
std::vector<StagedFile> StockMasterFiles(
    const std::vector<int>& codes, const std::vector<ListedStock>* listed,
    const std::map<int, std::array<char, formats::kStockNameSize>>& earlier_names,
    const std::string& list_name, const std::function<void(const std::string&)>& note);

// The twelve code tables of the universe choices from the stock list, codes ascending.
std::vector<StagedFile> CodeTableFiles(const std::vector<ListedStock>& listed);

// The facts the manifest of an import records.
struct ManifestFacts {
  int first_date = 0, last_date = 0;  // YYYYMMDD
  bool equal_weighted_index = false;
  int codes = 0;
  bool stock_list = false;
  // The files of the import ("/"-separated, inside the folder): what a later import may replace
  // or remove. Nothing else in the folder is the import's.
  std::set<std::string> files;
};

// The manifest's text, and the same while the files are renamed into place ("incomplete").
std::string ManifestText(const ManifestFacts& facts, bool incomplete = false);

// The file that marks a data directory as written by an import.
inline constexpr const char* kImportManifestFile = formats::kImportManifestFile;
// The first line of a manifest starts so.
inline constexpr std::string_view kManifestTitle = "# Korvane import.";
// The line of a manifest that marks an import whose files were being renamed.
inline constexpr const char* kManifestIncomplete = formats::kManifestIncomplete;
// The word of a manifest's line that names a file of the import.
inline constexpr char kManifestFile[] = "file";

}  // namespace korvane
