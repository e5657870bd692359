// Typed text folded for matching: the forms a Japanese keyboard produces read alike.

#include "base/text_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

TEST(TextFold, WidthAndCaseFoldAlike) {
  const struct {
    std::string typed, folded;
  } cases[] = {
      {"７５", "75"},
      {"１３４９", "1349"},
      {"ＴＯＹＯＴＡ Toyota", "toyota toyota"},
      {"ｱｲｴｲ", "アイエイ"},      // half-width katakana as full-width
      {"ｶﾞｽ", "ガス"},           // with its voiced mark composed
      {"アイエイ", "アイエイ"},  // full-width katakana stays
      {"Ｎｏ．", "no."},         // the results file's first title
      {"売買指数＜３０", "売買指数<30"},
      {"a\u3000b", "a b"},   // the ideographic blank
      {"∨∧↑↓△▼", "∨∧↑↓△▼"},  // the results file's symbols stay
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FoldForMatching(c.typed), c.folded) << c.typed;
  EXPECT_EQ(FoldForMatching("ｱｲｴｲ"), FoldForMatching("アイエイ"));
  // Bytes that are not UTF-8 do not stop the folding.
  EXPECT_EQ(FoldForMatching("A\xff"), "a\xef\xbf\xbd");
}

}  // namespace
}  // namespace korvane
