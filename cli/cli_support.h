#pragma once

#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "data/market.h"
#include "data/universe_builder.h"
#include "screening/result_table.h"
#include "screening/screen_record.h"

namespace korvane::cli {

// Options given before the subcommand: `korvane-cli -C DIR screen`.
struct GlobalOptions {
  std::optional<std::string> workdir;
};

// Adds -C/--workdir to a command that reads a working directory.
void AddWorkdirOption(CLI::App& command, std::optional<std::string>& workdir);

// The working directory of a command: its own -C, else the one given before the subcommand, else
// the current directory.
std::filesystem::path Workdir(const std::optional<std::string>& own, const GlobalOptions& global);

// Prints "korvane-cli COMMAND: MESSAGE" on stderr.
void PrintError(const std::string& command, const std::string& message);

// The market of `workdir` as OpenMarket opens it, saying on stderr when it waits for an import
// that is putting its files into place in the data directory.
StatusOr<Market> OpenMarketSayingWaits(const std::filesystem::path& workdir);

// Prints each of the market's warnings as "korvane-cli COMMAND: warning: ..." on stderr.
void PrintMarketWarnings(const std::string& command, const Market& market);

// A failure of the universe builder on one line: its title, its two lines and the detail.
std::string UniverseFailureText(const UniverseFailure& failure);

// The columns a text takes on a terminal: East Asian wide and full-width characters take two.
int DisplayWidth(const std::string& utf8);

// Rows as an aligned text table, a header row first: columns two blanks apart, each as wide as its
// widest cell, right-aligned where `right` says; lines end in "\n". Control characters and the like
// in a cell are shown as escapes (EscapeText), and a cell over 200 bytes as its start and length.
std::string FormatTable(const std::vector<std::string>& titles,
                        const std::vector<std::vector<std::string>>& rows,
                        const std::vector<bool>& right);

// A results file named as a file or as a directory (its Zarek8.TXT). `shown` receives the path of
// the file read, for messages.
StatusOr<ResultsFileView> ReadResults(const std::filesystem::path& file_or_directory,
                                      std::string* shown = nullptr);

// A results file with the screen recorded beside it (ReadResultsScreen).
struct ResultsAndScreen {
  ResultsFileView view;
  std::filesystem::path file;  // the file read
  ResultsScreen screen;
};
StatusOr<ResultsAndScreen> ReadResultsAndScreen(const std::filesystem::path& file_or_directory);

// The screen of a results file for people, lines ending in "\n": "screen: 東証プライム (prime) on
// 2024/01/12 (bar 300), korvane 0.1.0", then one line per ticked criterion with its condition; or
// "screen: not recorded (...)" with the reason.
std::string ScreenText(const ResultsScreen& screen);

// The screen as JSON text (the sidecar's object), or null when none is recorded.
std::string ScreenJsonText(const ResultsScreen& screen);

// The number of single-character insertions, deletions and substitutions that turn `a` into `b`.
size_t EditDistance(const std::string& a, const std::string& b);

// The word of `words` nearest to a mistyped `word`: one a few edits away, or one that starts with
// it ("exp" for "explain"); empty when none is near or the word has two letters or fewer. Letter
// case is ignored.
std::string NearestWord(const std::string& word, const std::vector<std::string>& words);

// " (did you mean \"trading-index\"?)" for the nearest word, or nothing.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& words);

// A check for an option that takes one of a few words, ignoring letter case; anything else is
// refused as "\"yaml\" is not a format; the formats are table, csv, tsv, json" with the nearest
// word. `kind` names what a word is ("format") and `kinds` the list ("formats"). The word that
// reaches the option is the one in the list, in its case.
CLI::Validator OneOf(const std::vector<std::string>& words, const std::string& kind,
                     const std::string& kinds);

// The output formats of the commands that print results rows.
enum class OutputFormat { kTable, kCsv, kTsv, kJson };

// Adds --format table|csv|tsv|json.
void AddFormatOption(CLI::App& command, OutputFormat& format);

}  // namespace korvane::cli
