#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "cli/commands.h"
#include "screening/result_table.h"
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

int DisplayWidth(const std::string& text) {
  int width = 0;
  for (size_t at = 0; at < text.size();) width += IsWide(NextCodePoint(text, at)) ? 2 : 1;
  return width;
}

std::string Pad(const std::string& text, int width, bool right) {
  const std::string blanks(std::max(0, width - DisplayWidth(text)), ' ');
  return right ? blanks + text : text + blanks;
}

int RunShow(const std::string& file) {
  auto bytes = ReadWholeFile(file, kMaxResultsFileSize);
  if (!bytes.ok()) {
    std::fprintf(stderr, "korvane-cli show: results file %s\n", bytes.status().message().c_str());
    return 2;
  }
  auto view = ParseResultsFile(*bytes, file);
  if (!view.ok()) {
    std::fprintf(stderr, "korvane-cli show: %s\n", view.status().message().c_str());
    return 2;
  }
  std::printf("検索日付: %s\n合格銘柄数: %d\n", StatusDateText(view->screen_date).c_str(),
              view->count);
  if (view->rows.empty()) return 0;

  const size_t columns = view->titles.size();
  std::vector<int> widths(columns, 0);
  for (size_t k = 0; k < columns; ++k) widths[k] = DisplayWidth(view->titles[k]);
  for (const auto& row : view->rows) {
    for (size_t k = 0; k < columns; ++k) widths[k] = std::max(widths[k], DisplayWidth(row[k]));
  }
  // Numbers are right-aligned, texts (written in quotes) left-aligned.
  const auto line = [&](const std::vector<std::string>& cells) {
    std::string out;
    for (size_t k = 0; k < columns; ++k) {
      const bool right = !view->quoted[k];
      out += Pad(cells[k], k + 1 == columns && !right ? 0 : widths[k], right);
      if (k + 1 < columns) out += "  ";
    }
    std::printf("%s\n", out.c_str());
  };
  std::printf("\n");
  line(view->titles);
  for (const auto& row : view->rows) line(row);
  return 0;
}

}  // namespace

void AddShowCommand(CLI::App& app, int& exit_code) {
  auto* command = app.add_subcommand("show", "Print a results file as a table");
  auto file = std::make_shared<std::string>("Zarek8.TXT");
  command->add_option("file", *file, "Results file (default: ./Zarek8.TXT)");
  command->callback([file, &exit_code] { exit_code = RunShow(*file); });
}

}  // namespace korvane::cli
