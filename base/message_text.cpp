#include "base/message_text.h"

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
  char32_t c = lead & (0x7F >> (sequence.size() + 1));
  for (size_t k = 1; k < sequence.size(); ++k) c = (c << 6) | (sequence[k] & 0x3F);
  return c;
}

// The C1 controls (a terminal may take U+009B as the start of a command), and the marks that
// change the direction or the lines of the text around them.
bool IsControl(char32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string QuoteText(std::string_view utf8) {
  std::string out = "\"";
  while (!utf8.empty()) {
    const auto lead = static_cast<unsigned char>(utf8.front());
    const size_t length = Utf8SequenceLength(utf8);
    if (length == 0) {
      out += Hex("\\x%02X", lead);
      utf8.remove_prefix(1);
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
    } else if (const char32_t c = CodePoint(utf8.substr(0, length)); IsControl(c)) {
      out += Hex("\\u%04X", static_cast<unsigned>(c));
    } else {
      out.append(utf8.substr(0, length));
    }
    utf8.remove_prefix(length);
  }
  return out + "\"";
}

std::string QuoteCp932(std::string_view cp932) { return QuoteText(DecodeCp932(cp932)); }

std::string QuotePath(const std::filesystem::path& path) { return QuoteText(path.native()); }

}  // namespace korvane
