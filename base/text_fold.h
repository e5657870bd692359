#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Text as a person types it in Japan, folded so that spellings that read alike compare equal:
// Unicode NFKC with case folding (ICU's NFKC_Casefold). Full-width ASCII reads as ASCII
// ("７５" as "75", "ＴＯＹＯＴＡ" as "toyota"), half-width katakana as full-width ("ｱｲｴｲ" as
// "アイエイ", "ｶﾞ" as "ガ"), the ideographic blank as a blank, letters in lower case. Every filter
// and code box of the window and the command line folds both sides through this one function.
// Bytes that are not UTF-8 fold to U+FFFD.
std::string FoldForMatching(std::string_view utf8);

}  // namespace korvane
