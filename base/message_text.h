#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

// How a message quotes text it did not make (what a file holds, a file's name, a typed text): in
// double quotes, with every control character written as an escape ("\n", "\t", "\x1B", "\u009B")
// and every byte that is not UTF-8 as "\xHH", so that nothing a file holds can act on a terminal
// or a window. Printable text, Japanese included, is shown as it is.
std::string QuoteText(std::string_view utf8);

// The same for bytes of a file of the data package, the settings or the results: decoded from
// CP932 first.
std::string QuoteCp932(std::string_view cp932);

// The same for a path.
std::string QuotePath(const std::filesystem::path& path);

}  // namespace korvane
