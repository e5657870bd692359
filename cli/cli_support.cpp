#include "cli/cli_support.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "base/file_io.h"
#include "base/message_text.h"
#include "data/formats.h"
#include "screening/screening_run.h"

namespace korvane::cli {
namespace {

// Decodes one UTF-8 character at `at`, advancing it; a stray byte counts as one character.
char32_t NextCodePoint(const std::string& s, size_t& at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(at);
  int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (at + length > s.size()) length = 1;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (int k = 1; k < length; ++k) c = (c << 6) | (byte(at + k) & 0x3F);
  at += length;
  return c;
}

// East Asian wide and full-width characters take two columns.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

std::string Pad(const std::string& text, int width, bool right) {
  const std::string blanks(std::max(0, width - DisplayWidth(text)), ' ');
  return right ? blanks + text : text + blanks;
}

}  // namespace

void AddWorkdirOption(CLI::App& command, std::optional<std::string>& workdir) {
  command.add_option("-C,--workdir", workdir,
                     "Working directory holding \"driver\" (default: the one given before the "
                     "command, else .)");
}

std::filesystem::path Workdir(const std::optional<std::string>& own, const GlobalOptions& global) {
  if (own) return *own;
  if (global.workdir) return *global.workdir;
  return ".";
}

void PrintError(const std::string& command, const std::string& message) {
  // The parts that quote outside text are escaped already; this keeps anything else a library
  // put into the message (an error text, an echoed value) from acting on the terminal.
  std::fprintf(stderr, "korvane-cli %s: %s\n", command.c_str(), EscapeLines(message).c_str());
}

StatusOr<Market> OpenMarketSayingWaits(const std::filesystem::path& workdir) {
  return OpenMarket(workdir, nullptr, [] {
    std::fprintf(stderr,
                 "note: waiting for an import to finish putting its files into place in the data "
                 "directory\n");
  });
}

void PrintMarketWarnings(const std::string& command, const Market& market) {
  for (const std::string& warning : market.warnings) PrintError(command, "warning: " + warning);
}

std::string UniverseFailureText(const UniverseFailure& failure) {
  std::string message = failure.message;
  for (size_t at = message.find("\n\r"); at != std::string::npos; at = message.find("\n\r", at)) {
    message.replace(at, 2, " ");
  }
  return failure.title + ": " + message +
         (failure.detail.empty() ? "" : " (" + failure.detail + ")");
}

int DisplayWidth(const std::string& text) {
  int width = 0;
  for (size_t at = 0; at < text.size();) width += IsWide(NextCodePoint(text, at)) ? 2 : 1;
  return width;
}

std::string FormatTable(const std::vector<std::string>& raw_titles,
                        const std::vector<std::vector<std::string>>& raw_rows,
                        const std::vector<bool>& right) {
  // Cells are what files hold: a name with an escape sequence is shown, never sent.
  std::vector<std::string> titles;
  for (const std::string& title : raw_titles) titles.push_back(EscapeText(title));
  std::vector<std::vector<std::string>> rows;
  for (const auto& raw_row : raw_rows) {
    std::vector<std::string>& row = rows.emplace_back();
    for (const std::string& cell : raw_row) row.push_back(EscapeText(cell));
  }
  const size_t columns = titles.size();
  std::vector<int> widths(columns, 0);
  for (size_t k = 0; k < columns; ++k) widths[k] = DisplayWidth(titles[k]);
  for (const auto& row : rows) {
    for (size_t k = 0; k < columns && k < row.size(); ++k) {
      widths[k] = std::max(widths[k], DisplayWidth(row[k]));
    }
  }
  std::string out;
  const auto line = [&](const std::vector<std::string>& cells) {
    for (size_t k = 0; k < columns; ++k) {
      const bool align_right = k < right.size() && right[k];
      const std::string cell = k < cells.size() ? cells[k] : "";
      // The last column, left-aligned, gets no trailing blanks.
      out += Pad(cell, k + 1 == columns && !align_right ? 0 : widths[k], align_right);
      if (k + 1 < columns) out += "  ";
    }
    out += "\n";
  };
  line(titles);
  for (const auto& row : rows) line(row);
  return out;
}

// A results file named as a file or as a directory holding Zarek8.TXT.
static std::filesystem::path ResultsFileOf(const std::filesystem::path& file_or_directory) {
  std::error_code ec;
  return std::filesystem::is_directory(file_or_directory, ec)
             ? file_or_directory / formats::kResultsFile
             : file_or_directory;
}

StatusOr<ResultsFileView> ReadResults(const std::filesystem::path& file_or_directory,
                                      std::string* shown) {
  const std::filesystem::path file = ResultsFileOf(file_or_directory);
  if (shown) *shown = file.string();
  auto bytes = ReadWholeFile(file, kMaxResultsFileSize);
  if (!bytes.ok()) return Status::Error("results file " + bytes.status().message());
  return ParseResultsFile(*bytes, file.string());
}

StatusOr<ResultsAndScreen> ReadResultsAndScreen(const std::filesystem::path& file_or_directory) {
  const std::filesystem::path file = ResultsFileOf(file_or_directory);
  auto bytes = ReadWholeFile(file, kMaxResultsFileSize);
  if (!bytes.ok()) return Status::Error("results file " + bytes.status().message());
  auto view = ParseResultsFile(*bytes, file.string());
  if (!view.ok()) return view.status();
  return ResultsAndScreen{std::move(*view), file, ReadResultsScreen(file, *bytes)};
}

std::string ScreenText(const ResultsScreen& screen) {
  if (!screen.record) return "screen: not recorded (" + screen.note + ")\n";
  const ScreenRecord& r = *screen.record;
  std::string universe = r.universe_caption + " (" + r.universe_name;
  if (r.universe.choice == kUniverseMyFund) universe += ":" + r.universe.my_fund_text;
  universe += ")";
  std::string text = "screen: " + universe + " on " + StatusDateText(r.date) + " (bar " +
                     std::to_string(r.bar) + "), korvane " + r.version + "\n";
  if (r.criteria.empty()) text += "  no criterion ticked\n";
  for (const ScreenCriterionRecord& c : r.criteria) {
    text += "  " + c.caption + ": " + c.condition + "\n";
  }
  return text;
}

std::string ScreenJsonText(const ResultsScreen& screen) {
  if (!screen.record) return "null";
  nlohmann::ordered_json j = nlohmann::ordered_json::parse(EncodeScreenRecord(*screen.record));
  j.erase("kind");
  return j.dump();
}

size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string NearestWord(const std::string& typed, const std::vector<std::string>& words) {
  const std::string word = Lower(typed);
  // Two letters ("-x") are a step from too many words to guess.
  if (word.size() <= 2) return "";
  std::string closest;
  size_t best = word.size();
  for (const std::string& candidate : words) {
    const std::string name = Lower(candidate);
    const size_t distance = EditDistance(word, name);
    // A word that starts with the typed one counts as near too ("exp" for "explain").
    const bool prefix = name.rfind(word, 0) == 0;
    if ((distance < best && distance <= std::max<size_t>(2, name.size() / 3)) ||
        (prefix && closest.empty())) {
      best = prefix ? 0 : distance;
      closest = candidate;
    }
  }
  return closest;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& words) {
  const std::string nearest = NearestWord(word, words);
  return nearest.empty() ? "" : " (did you mean \"" + nearest + "\"?)";
}

CLI::Validator OneOf(const std::vector<std::string>& words, const std::string& kind,
                     const std::string& kinds) {
  std::string list;
  for (const std::string& word : words) list += (list.empty() ? "" : ", ") + word;
  return CLI::Validator(
      [words, kind, kinds, list](std::string& value) -> std::string {
        for (const std::string& word : words) {
          if (Lower(value) == Lower(word)) {
            value = word;
            return "";
          }
        }
        return QuoteText(value) + " is not a " + kind + DidYouMean(value, words) + "; the " +
               kinds + " are " + list;
      },
      list);
}

void AddFormatOption(CLI::App& command, OutputFormat& format) {
  const std::map<std::string, OutputFormat> formats = {{"table", OutputFormat::kTable},
                                                       {"csv", OutputFormat::kCsv},
                                                       {"tsv", OutputFormat::kTsv},
                                                       {"json", OutputFormat::kJson}};
  command.add_option("--format", format, "Output: table (default), csv, tsv or json (UTF-8)")
      ->transform(CLI::CheckedTransformer(formats))
      // Runs first (a transform goes in front): the word in its case, or a message that helps.
      ->transform(OneOf({"table", "csv", "tsv", "json"}, "format", "formats"));
}

}  // namespace korvane::cli
