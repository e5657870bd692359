#include "base/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

#include "base/message_text.h"

namespace korvane {
namespace {

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using Iconv = std::unique_ptr<void, IconvCloser>;

Iconv Open(const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  return Iconv(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

// Length of the UTF-8 sequence that starts with `lead`, 1 for a stray byte.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string DecodeCp932(std::string_view cp932) {
  std::string out;
  Iconv cd = Open("UTF-8", "CP932");
  if (!cd) return std::string(cp932);
  out.resize(cp932.size() * 3 + 4);
  char* in = const_cast<char*>(cp932.data());
  size_t in_left = cp932.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  while (in_left > 0) {
    if (iconv(static_cast<iconv_t>(cd.get()), &in, &in_left, &dst, &dst_left) !=
        static_cast<size_t>(-1))
      break;
    if (errno == E2BIG) break;  // cannot happen: three UTF-8 bytes suffice for any CP932 byte
    // An invalid or cut sequence: replace its first byte and go on after it.
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    for (char c : std::string_view(kReplacement, 3)) {
      *dst++ = c;
      --dst_left;
    }
    ++in;
    --in_left;
    iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(out.size() - dst_left);
  return out;
}

StatusOr<std::string> EncodeCp932(std::string_view utf8) {
  Iconv cd = Open("CP932", "UTF-8");
  if (!cd) return Status::Error("the CP932 character set is not available on this system");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  if (iconv(static_cast<iconv_t>(cd.get()), &in, &in_left, &dst, &dst_left) ==
      static_cast<size_t>(-1)) {
    const size_t at = utf8.size() - in_left;
    const std::string bad(utf8.substr(at, std::min(Utf8Length(utf8[at]), in_left)));
    if (errno == EILSEQ) {
      return Status::Error(StatusKind::kInvalidArgument,
                           "the character " + QuoteText(bad) + " cannot be written in Shift-JIS");
    }
    return Status::Error(StatusKind::kInvalidArgument, "the text is not valid UTF-8");
  }
  out.resize(out.size() - dst_left);
  return out;
}

}  // namespace korvane
