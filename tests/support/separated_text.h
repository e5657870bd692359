#pragma once

#include <string>
#include <vector>

namespace korvane::testing {

// Comma- or tab-separated text split as RFC 4180 reads it: a quoted cell may hold the separator,
// line breaks and doubled quotes; lines end in CR LF.
std::vector<std::vector<std::string>> ReadSeparated(const std::string& text, char separator);

}  // namespace korvane::testing
