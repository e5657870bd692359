#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "base/status.h"

namespace korvane::cli {

// Seconds on the steady clock.
inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The rounds of the import figures: a fresh import of the whole sample takes seconds.
inline constexpr int kImportRounds = 3;

// Medians, in seconds, of importing the default sample market's daily prices.
struct ImportFigures {
  Status status;
  double read = 0;    // reading the CSV's bytes as the import reads a source
  double fresh = 0;   // a fresh import of the CSV into an empty folder
  double update = 0;  // an --update adding the last day to an import of the days before it
  size_t bytes = 0;   // the CSV's size
};

// Writes the default sample market's daily prices as one long CSV into `workdir` (and the same
// split before its last day), then times `rounds` rounds of reading the CSV's bytes, a fresh
// import of it into an empty folder below `workdir`, and an --update adding the last day to an
// import of the days before it.
ImportFigures BenchImport(const std::filesystem::path& workdir, int rounds);

}  // namespace korvane::cli
