#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace korvane {

// How a message shows text it did not make (what a file holds, a file's name, a typed text or an
// argument): every control character written as an escape ("\n", "\t", "\x1B", "\u009B"), the
// marks that turn the direction of text or break its lines too ("\u202E"), every byte that is not
// UTF-8 as "\xHH", so that nothing a file or an argument holds can act on a terminal or a window.
// Printable text, Japanese included, is shown as it is. A text longer than the bound is shown as
// its start (whole characters), "..." and its length: "\"1234567...\" (52428800 bytes)".

// The bounds: most of a text, all of any real path.
inline constexpr size_t kShownTextBytes = 200;
inline constexpr size_t kShownPathBytes = 1024;

// The text in double quotes: "\"7203 トヨタ\"".
std::string QuoteText(std::string_view utf8, size_t max_bytes = kShownTextBytes);

// The same without the quotes, for a value a message or a table shows as it stands.
std::string EscapeText(std::string_view utf8, size_t max_bytes = kShownTextBytes);

// QuoteText for bytes of a file of the data package, the settings or the results: decoded from
// CP932 first (only the part shown is decoded; the length is that of the bytes).
std::string QuoteCp932(std::string_view cp932, size_t max_bytes = kShownTextBytes);

// EscapeText for each line of a message that a library made, echoing what it was given as it
// stands; the line breaks stay.
std::string EscapeLines(std::string_view text, size_t max_line_bytes = kShownPathBytes);

// QuoteText and EscapeText for a path.
std::string QuotePath(const std::filesystem::path& path);
std::string EscapePath(const std::filesystem::path& path);

// A count with its noun: "1 line", "3 lines".
std::string Counted(long long count, std::string_view one, std::string_view many);

}  // namespace korvane
