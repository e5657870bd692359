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

TEST(QuoteCp932, DecodesFirst) {
  EXPECT_EQ(QuoteCp932("\x83\x67\x83\x88\x83\x5e"), "\"トヨタ\"");
  EXPECT_EQ(QuoteCp932("\x1b[31m\x82\x50"), "\"\\x1B[31m１\"");
  EXPECT_EQ(QuoteCp932("\xff"), "\"\xef\xbf\xbd\"");  // not CP932: the replacement character
}

TEST(QuotePath, EscapesTheName) {
  EXPECT_EQ(QuotePath("/data/d\x1b[2J/d7203"), "\"/data/d\\x1B[2J/d7203\"");
  EXPECT_EQ(QuotePath("/データ/d7203"), "\"/データ/d7203\"");
}

}  // namespace
}  // namespace korvane
