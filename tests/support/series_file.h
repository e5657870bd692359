#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::testing {

// One record of a price series file, as written to disk.
struct BarRecord {
  float open = 0, high = 0, low = 0, close = 0;
  double volume = 0;
  int16_t split = 0;
};

// The bytes of a series file holding `bars` as records 1, 2, ... (no padding to 300 records).
std::string EncodeSeriesFile(const std::vector<BarRecord>& bars);

// The bytes of a 20-byte stock entry: the code as a float and the name padded with blanks to 16
// bytes (the name is given in CP932 bytes).
std::string EncodeStockEntry(float code, const std::string& name_cp932);

}  // namespace korvane::testing
