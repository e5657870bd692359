#pragma once

#include <string_view>

namespace korvane {

// A blank: the space or the tab, as the CSV reader, the number readers and every reader of typed
// text take it.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// `text` without the blanks at either end.
constexpr std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace korvane
