#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace korvane {

// Shift-JIS (code page 932) bytes to UTF-8. A byte sequence that is not CP932 becomes U+FFFD and
// decoding goes on, so any file content can be shown.
std::string DecodeCp932(std::string_view cp932);

// UTF-8 text to CP932 bytes. Fails, naming the character, when the text is not valid UTF-8 or holds
// a character that CP932 cannot represent.
StatusOr<std::string> EncodeCp932(std::string_view utf8);

}  // namespace korvane
