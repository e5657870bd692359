#include "base/message_text.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(QuoteText, ControlsAndStrayBytesAreWrittenAsEscapes) {
  const struct {
    std::string text, quoted;
  } cases[] = {
      {"", "\"\""},
      {"7203 トヨタ自動車", "\"7203 トヨタ自動車\""},
      {"\x1b]0;pwned\x07\x1b[2J", "\"\\x1B]0;pwned\\x07\\x1B[2J\""},
      {"a\r\nb\tc\x7f", "\"a\\r\\nb\\tc\\x7F\""},
      {std::string("nul\0x", 5), "\"nul\\x00x\""},
      {"\xc2\x9b"
       "31m",
       "\"\\u009B31m\""},  // the C1 control sequence introducer
      {"abc\xe2\x80\xae"
       "fdp.exe",
       "\"abc\\u202Efdp.exe\""},                  // right-to-left override
      {"\x82\xa0 \xff", "\"\\x82\\xA0 \\xFF\""},  // CP932 bytes are not UTF-8
      {"\xe3\x81", "\"\\xE3\\x81\""},             // a cut sequence
      {"\xc0\xaf", "\"\\xC0\\xAF\""},             // an overlong form
      {"\"quoted\"", "\"\"quoted\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteText(c.text), c.quoted) << c.quoted;
}

TEST(QuoteText, LongTextIsShownAsItsStartAndLength) {
  const struct {
    std::string text;
    size_t max_bytes;
    std::string quoted;
  } cases[] = {
      {"abcdef", 6, "\"abcdef\""},
      {"abcdefg", 6, "\"abcdef...\" (7 bytes)"},
      {std::string(50 << 20, '7'), 4, "\"7777...\" (52428800 bytes)"},
      // Never half a character: "トヨタ" is three bytes a character.
      {"トヨタ", 7, "\"トヨ...\" (9 bytes)"},
      {"トヨタ", 2, "\"...\" (9 bytes)"},
      // The bound counts the bytes of the text, not of their escapes.
      {"\x1b\x1b\x1b", 2, "\"\\x1B\\x1B...\" (3 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteText(c.text, c.max_bytes), c.quoted) << c.quoted;
  EXPECT_EQ(QuoteText(std::string(kShownTextBytes, 'x')).size(), kShownTextBytes + 2);
  EXPECT_NE(QuoteText(std::string(kShownTextBytes + 1, 'x')).find("(201 bytes)"),
            std::string::npos);
}

TEST(EscapeText, EscapesWithoutQuotes) {
  EXPECT_EQ(EscapeText("7203 \x1b[31mトヨタ\xe2\x80\x8f"), "7203 \\x1B[31mトヨタ\\u200F");
  EXPECT_EQ(EscapeText("\xd8\x9c"), "\\u061C");  // the Arabic letter mark turns text too
  EXPECT_EQ(EscapeText("abcdef", 3), "abc... (6 bytes)");
  EXPECT_EQ(EscapePath("/data/\x07"
                       "bell"),
            "/data/\\x07bell");
}

TEST(EscapeLines, KeepsTheLineBreaks) {
  EXPECT_EQ(EscapeLines("--format: \x1b]0;x\x07 not in {table}\nRun with --help\n"),
            "--format: \\x1B]0;x\\x07 not in {table}\nRun with --help\n");
  EXPECT_EQ(EscapeLines("abcdef\nxy", 3), "abc... (6 bytes)\nxy");
}

TEST(QuoteCp932, DecodesFirst) {
  EXPECT_EQ(QuoteCp932("\x83\x67\x83\x88\x83\x5e"), "\"トヨタ\"");
  EXPECT_EQ(QuoteCp932("\x1b[31m\x82\x50"), "\"\\x1B[31m１\"");
  EXPECT_EQ(QuoteCp932("\xff"), "\"\xef\xbf\xbd\"");  // not CP932: the replacement character
  // A long item: only its start is decoded and shown; the length is that of the bytes.
  EXPECT_EQ(QuoteCp932("\x83\x67\x83\x88\x83\x5e", 4), "\"トヨ...\" (6 bytes)");
  EXPECT_EQ(QuoteCp932(std::string(1 << 20, 'A'), 3), "\"AAA...\" (1048576 bytes)");
}

TEST(QuotePath, EscapesTheName) {
  EXPECT_EQ(QuotePath("/data/d\x1b[2J/d7203"), "\"/data/d\\x1B[2J/d7203\"");
  EXPECT_EQ(QuotePath("/データ/d7203"), "\"/データ/d7203\"");
}

}  // namespace
}  // namespace korvane
