/*
 * Checks the CP932 conversion both ways. Program texts must round trip through encode and decode,
 * and a few characters have fixed byte sequences. Bad bytes decode to a replacement and decoding
 * goes on, while text that CP932 cannot hold makes encoding fail with the character named.
 */
#include "base/cp932.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(Cp932, RoundTripsTheProgramsTexts) {
  const char* texts[] = {
      "売買指数",     "前日比①",     "△▼＝∨∧↑↓", "Ｎｏ．",     "マイファンド(1～100)",
      "エラー番号　", "Tovinライン", "ﾄﾖﾀ",      "plain ASCII"};
  for (const char* text : texts) {
    auto encoded = EncodeCp932(text);
    ASSERT_TRUE(encoded.ok()) << text << ": " << encoded.status().message();
    EXPECT_EQ(DecodeCp932(*encoded), text);
  }
}

TEST(Cp932, KnownBytes) {
  EXPECT_EQ(*EncodeCp932("売買"), "\x94\x84\x94\x83");
  EXPECT_EQ(DecodeCp932("\x83\x67\x83\x88\x83\x5e"), "トヨタ");
  EXPECT_EQ(*EncodeCp932("①"), "\x87\x40");
}

TEST(Cp932, BadBytesDecodeToReplacementAndGoOn) {
  EXPECT_EQ(DecodeCp932("A\x81"), "A\xEF\xBF\xBD");  // cut double-byte character
  EXPECT_EQ(DecodeCp932("\xA0Z"), "\xEF\xBF\xBDZ");  // byte outside the code page
  // The string is built with an explicit length so the NUL byte stays inside it, and that byte
  // must pass through unchanged.
  EXPECT_EQ(DecodeCp932(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp932, UnrepresentableTextIsAnError) {
  auto emoji = EncodeCp932("株\xF0\x9F\x98\x80");
  ASSERT_FALSE(emoji.ok());
  // The error message must name the character that could not be encoded.
  EXPECT_NE(emoji.status().message().find("\xF0\x9F\x98\x80"), std::string::npos);
  EXPECT_FALSE(EncodeCp932("\xFF").ok());
}

}  // namespace
}  // namespace korvane
