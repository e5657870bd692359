/*
 * Builds raw file bytes by copying each field's in-memory bytes in field order with nothing
 * between fields, so the byte order is the host's.
 */
#include "tests/support/series_file.h"

#include <cstring>

namespace korvane::testing {
namespace {

template <class T>
void Append(std::string& out, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

}  // namespace

// A record takes 26 bytes on platforms with 4-byte float and 8-byte double: four floats, the
// double volume and the 2-byte split.
std::string EncodeSeriesFile(const std::vector<BarRecord>& bars) {
  std::string out;
  for (const BarRecord& bar : bars) {
    Append(out, bar.open);
    Append(out, bar.high);
    Append(out, bar.low);
    Append(out, bar.close);
    Append(out, bar.volume);
    Append(out, bar.split);
  }
  return out;
}

std::string EncodeStockEntry(float code, const std::string& name_cp932) {
  std::string out;
  Append(out, code);
  // Longer names are cut to 16 bytes and shorter ones padded with blanks, so the entry is always 4
  // + 16 bytes.
  std::string name = name_cp932.substr(0, 16);
  name.resize(16, ' ');
  return out + name;
}

}  // namespace korvane::testing
