#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "data/data_dir.h"
#include "data/stock_entry.h"

namespace korvane {

// Error numbers of a failed build. The window shows the number in the title of its message box.
// 5: a universe choice outside 0..14. 13: a code-table item that is not a number. 53: no code
// table or my-fund file (also a my-fund text that is not digits). 75: a file that cannot be
// opened, read or written. 76: the data directory does not exist.
inline constexpr int kUniverseErrorBadChoice = 5;
inline constexpr int kUniverseErrorNotANumber = 13;
inline constexpr int kUniverseErrorFileNotFound = 53;
inline constexpr int kUniverseErrorFileAccess = 75;
inline constexpr int kUniverseErrorPathNotFound = 76;

// The universe choices 0 to 14. Choice 0 takes every stock of the INDEX files, choice 13 a my-fund
// list, every other choice one code table.
inline constexpr int kUniverseChoices = 15;
inline constexpr int kUniverseAllStocks = 0;
inline constexpr int kUniversePrime = 2;  // the choice a new window starts with
inline constexpr int kUniverseMyFund = 13;

// The short name of each choice, as the command line takes it and the screen beside a results file
// records it: "prime".
inline constexpr std::array<const char*, kUniverseChoices> kUniverseShortNames = {
    "all", "tokyo",     "prime",  "standard", "osaka",   "growth", "osaka2", "nagoya",
    "otc", "nikkei225", "jpx400", "margin",   "lending", "myfund", "hidden"};

// The code table read by each choice; empty for choice 0 (the INDEX files) and 13 (a my-fund file).
const char* UniverseTableName(int choice);

// The caption of a choice as the window labels it (UTF-8), e.g. "東証プライム"; empty outside
// 0..14.
std::string_view UniverseCaption(int choice);

struct UniverseRequest {
  int choice = kUniversePrime;  // 0 to 14
  std::string my_fund_text;     // the my-fund number as typed (UTF-8); used by choice 13 only

  bool operator==(const UniverseRequest&) const = default;
};

// A failure as the user sees it: the message box's title and two-line message (the lines joined by
// LF then CR), plus a detail for a person that names the file and what went wrong.
struct UniverseFailure {
  int number = 0;
  std::string title;    // "エラー番号　" + Str(number)
  std::string message;  // first line + "\n\r" + second line
  std::string detail;
  // The file or folder the failure is about: the my-fund file, the code table, the data directory,
  // the INDEX file or the work file; empty for a universe choice outside 0..14.
  std::filesystem::path file;
};

struct UniverseCallbacks {
  // Called after every record found with the progress line (UTF-8): "銘柄数:" + Str(count) +
  // "  銘柄" + Str(code) + " " + the decoded name (16 bytes, blanks kept; choice 13 shows only
  // its first 10 characters).
  std::function<void(const std::string& utf8_line)> progress;
  // Called when the build stops on a failure (the records found before it stay), and once more,
  // with error 75, when the work file cannot be written.
  std::function<void(const UniverseFailure&)> failure;
};

struct UniverseResult {
  std::filesystem::path file;       // the work file
  std::vector<StockEntry> entries;  // the universe: the records found, in order
  int count = 0;                    // records found
  bool failed = false;              // a failure was reported
  // The build stopped on a failure before the end of its list (a failure to write the work file
  // alone does not count): `entries` holds the records found before it.
  bool stopped = false;
  // Writing the work file. When it failed, the failure was also reported as error 75, the work
  // file is as it was before, and `entries` still holds the universe built.
  Status file_status;
};

// The failure for `number`: 53 and 76 say the stock file is missing, every other number says that
// reading failed.
UniverseFailure MakeUniverseFailure(int number, std::string detail,
                                    std::filesystem::path file = {});

// Builds the universe of `request` in memory, then writes it whole as the work file "KENKUBUN.TBL"
// in `data` (WriteFileAtomically: a run beside it never sees half a list): the StockEntry records
// of the chosen stocks in the order found, byte for byte as the INDEX files hold them. Choice 0
// takes every non-empty slot of INDEX1 to INDEX9; a code-table choice takes each listed code whose
// slot holds that very code (empty items and codes of 0 or below are passed over); choice 13 does
// the same for the codes of the my-fund file named by the request's text in `workdir`. On a
// failure it reports through `callbacks.failure` and stops; the records found before it are the
// universe and the work file. A caller screens `entries`, the universe it built, whatever another
// build does to the work file meanwhile. Creates no other file, and none when `data` does not
// exist (error 76, found before anything is read).
UniverseResult BuildUniverse(const DataDir& data, const std::filesystem::path& workdir,
                             const UniverseRequest& request, const UniverseCallbacks& callbacks);

// The records of a universe work file: whole records only. A missing or unreadable file reads as
// empty.
std::vector<StockEntry> ReadUniverseFile(const std::filesystem::path& path);

}  // namespace korvane
