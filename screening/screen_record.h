#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/file_io.h"
#include "base/status.h"
#include "data/universe_builder.h"
#include "screening/screening_settings.h"

namespace korvane {

// The screen that made a results file, kept beside it as "<stem>.screen.json" (docs/formats.md):
// the date and bar, the universe, every ticked criterion with its numbers, the settings file's
// lines and the program's version, with the size and digest of the results file it describes, so
// that a sidecar left from an earlier file is never taken for the screen of a newer one.

struct ScreenCriterionRecord {
  std::string name;     // the short name: "volume"
  std::string caption;  // the window's caption: "出来高増加"
  // The numbers as the criterion's form names them and as typed: {"N", "5"}, {"M", "1.3"}.
  std::vector<std::pair<std::string, std::string>> parameters;
  std::string condition, condition_ja;  // what a stock must meet, with the numbers

  bool operator==(const ScreenCriterionRecord&) const = default;
};

struct ScreenRecord {
  int32_t date = 0;  // YYYYMMDD of the screening bar
  int bar = 0;       // the daily bar screened
  UniverseRequest universe;
  std::string universe_caption;  // "東証プライム"
  std::string universe_name;     // the short name: "prime"
  std::string universe_file;     // the list it reads: "T1Code.Tbl", "INPTMP7"; empty for all stocks
  std::vector<ScreenCriterionRecord> criteria;  // the ticked ones, in the window's order
  std::vector<std::string> settings_lines;      // the settings file's lines, UTF-8, without CR LF
  std::string version;                          // the program's version
  // The results file described: its size and digest (ResultsDigest).
  uint64_t results_size = 0;
  std::string results_digest;

  bool operator==(const ScreenRecord&) const = default;
};

// The program's version, as the sidecar records it: "0.1.0".
std::string_view ProgramVersion();

// "<folder>/<stem>.screen.json" beside `results_file`: "history/20261211.screen.json".
std::filesystem::path ScreenSidecarPath(const std::filesystem::path& results_file);

// The digest a sidecar keeps of its results file's bytes: FNV-1a 64, 16 lower-case hex digits.
std::string ResultsDigest(std::string_view bytes);

// The record of `settings` on `date` and `bar` without the settings lines (DescribeScreen in
// settings/screen_description.h adds them): universe and ticked criteria with their texts.
ScreenRecord ScreenRecordOf(const ScreeningSettings& settings, int32_t date, int bar);

// The sidecar's JSON text (UTF-8, LF line ends, two-space indents).
std::string EncodeScreenRecord(const ScreenRecord& record);

// Reads a sidecar's text; fails, naming `file_name`, on text that is not the JSON of a record.
StatusOr<ScreenRecord> DecodeScreenRecord(std::string_view text, const std::string& file_name);

// Writes `results_bytes` to `results_file` (atomically), then `record`, with the size and digest of
// those bytes, to its sidecar (atomically). When the results cannot be written, neither file
// changes. When the sidecar cannot be written, the results stay written and an older sidecar is
// removed (should that fail too, its digest no longer matches): the failure names the sidecar.
Status WriteResultsWithScreen(const std::filesystem::path& results_file,
                              std::string_view results_bytes, ScreenRecord record);
// The same for the results file `results_name` in the open folder `folder`.
Status WriteResultsWithScreen(const Folder& folder, const std::string& results_name,
                              std::string_view results_bytes, ScreenRecord record);

// The screen of a results file, as found beside it.
struct ResultsScreen {
  enum class State {
    kFound,       // `record` describes these very bytes
    kMissing,     // no sidecar
    kStale,       // a sidecar of other bytes (the results file was replaced since)
    kUnreadable,  // a sidecar that cannot be read
  };
  State state = State::kMissing;
  std::optional<ScreenRecord> record;  // kFound only
  // For a person, in English, when not found: "no screen recorded beside Zarek8.TXT
  // (Zarek8.screen.json is missing)".
  std::string note;
};

// How two recorded screens differ in what they choose, for a person, in English: the universe, a
// criterion ticked in one only, a criterion's condition. The date, bar and version are left out
// (two days' results differ there by nature). Empty when they choose alike.
std::vector<std::string> ScreenDifferences(const ScreenRecord& old_screen,
                                           const ScreenRecord& new_screen);

// Looks for the sidecar of `results_file`, whose bytes are `results_bytes`.
ResultsScreen ReadResultsScreen(const std::filesystem::path& results_file,
                                std::string_view results_bytes);

}  // namespace korvane
