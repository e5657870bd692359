/*
 * Reads the text in one pass, and a quoted flag decides whether separators, CR LF and quotes end
 * cells or are kept as text.
 */
#include "tests/support/separated_text.h"

namespace korvane::testing {

std::vector<std::vector<std::string>> ReadSeparated(const std::string& text, char separator) {
  std::vector<std::vector<std::string>> lines(1);
  std::string cell;
  bool quoted = false;
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (quoted) {
      // Inside quotes a doubled quote yields one literal quote and skips the second; a single
      // quote only ends the quoted part, not the cell.
      if (c == '"' && at + 1 < text.size() && text[at + 1] == '"') {
        cell += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      lines.back().push_back(cell);
      cell.clear();
    } else if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
      lines.back().push_back(cell);
      cell.clear();
      lines.emplace_back();
      ++at;
    } else {
      cell += c;
    }
  }
  // The row opened after the final CR LF has no cells and is dropped; empty text gives no rows.
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace korvane::testing
