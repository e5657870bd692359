#include "base/message_text.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/cp932.h"

namespace korvane {
namespace {

std::string Hex(const char* format, unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when there is none.
size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned min_second = 0x80, max_second = 0xBF;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) min_second = 0xA0;  // no overlong forms
    if (lead == 0xED) max_second = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) min_second = 0x90;
    if (lead == 0xF4) max_second = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  if (byte(1) < min_second || byte(1) > max_second) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return length;
}

char32_t CodePoint(std::string_view sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  if (sequence.size() == 1) return lead;
  char32_t c = lead & (0xFF >> (sequence.size() + 1));
  for (size_t k = 1; k < sequence.size(); ++k) c = (c << 6) | (sequence[k] & 0x3F);
  return c;
}

// The C1 controls (a terminal may take U+009B as the start of a command), and the marks that
// change the direction or the lines of the text around them.
bool IsControl(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Appends `utf8` to `out` with every control character, direction mark and stray byte written
// as an escape, taking at most `max_bytes` of it (never half a character). Returns the bytes
// taken.
size_t AppendEscaped(std::string& out, std::string_view utf8, size_t max_bytes) {
  size_t taken = 0;
  while (taken < utf8.size()) {
    const std::string_view rest = utf8.substr(taken);
    const auto lead = static_cast<unsigned char>(rest.front());
    const size_t length = Utf8SequenceLength(rest);
    if (taken + std::max<size_t>(length, 1) > max_bytes) break;
    if (length == 0) {
      out += Hex("\\x%02X", lead);
      ++taken;
      continue;
    }
    if (lead == '\n') {
      out += "\\n";
    } else if (lead == '\r') {
      out += "\\r";
    } else if (lead == '\t') {
      out += "\\t";
    } else if (lead < 0x20 || lead == 0x7F) {
      out += Hex("\\x%02X", lead);
    } else if (const char32_t c = CodePoint(rest.substr(0, length)); IsControl(c)) {
      out += Hex("\\u%04X", static_cast<unsigned>(c));
    } else {
      out.append(rest.substr(0, length));
    }
    taken += length;
  }
  return taken;
}

// `shown` (UTF-8) escaped, in double quotes when `quoted`. When it is longer than `max_bytes`, or
// `cut` says that it is only the start of a longer text, its start is followed by "..." and the
// length of the whole text, `total` bytes.
std::string Shown(std::string_view shown, size_t total, size_t max_bytes, bool quoted,
                  bool cut = false) {
  std::string out = quoted ? "\"" : "";
  cut = AppendEscaped(out, shown, max_bytes) < shown.size() || cut;
  if (cut) out += "...";
  if (quoted) out += "\"";
  if (cut) out += " (" + std::to_string(total) + " bytes)";
  return out;
}

}  // namespace

std::string EscapeText(std::string_view utf8, size_t max_bytes) {
  return Shown(utf8, utf8.size(), max_bytes, false);
}

std::string QuoteText(std::string_view utf8, size_t max_bytes) {
  return Shown(utf8, utf8.size(), max_bytes, true);
}

std::string EscapeLines(std::string_view text, size_t max_line_bytes) {
  std::string out;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    out += EscapeText(text.substr(0, end), max_line_bytes);
    if (end == std::string_view::npos) break;
    out += '\n';
    text.remove_prefix(end + 1);
  }
  return out;
}

std::string QuoteCp932(std::string_view cp932, size_t max_bytes) {
  // Only the part that can be shown is decoded: a 50 MB item costs no more than a short one.
  const bool cut = cp932.size() > max_bytes;
  const std::string decoded = DecodeCp932(cp932.substr(0, max_bytes));
  return Shown(decoded, cp932.size(), cut ? decoded.size() : SIZE_MAX, true, cut);
}

std::string QuotePath(const std::filesystem::path& path) {
  return QuoteText(path.native(), kShownPathBytes);
}

std::string EscapePath(const std::filesystem::path& path) {
  return EscapeText(path.native(), kShownPathBytes);
}

std::string Counted(long long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace korvane
