// The filter expression and sort column readers of `show`: the bytes are read as a --filter
// expression and as a --sort column; what they accept is run over a few results rows. A failure
// says why; an accepted filter has a condition per comma-separated part, each naming one of the 14
// columns; a sort keeps every row.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/results_query.h"

namespace {

// Stops the process, which the fuzzer reports as a crash, when a promise is broken.
void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::vector<std::string>> rows = {
      {"1", "1301", "極洋", "510", "△", "15", "3", "2000", "43", "1.9", "∨", "∨", "2", "70.8"},
      {"2", "7203", "トヨタ自動車", "1005", "▼", "-5", "-0.5", "9000", "32", "0.4", "↑", "↑", "1.7",
       "79.2"},
      {"3", "8306", "A,B \"C\"", "0.1", "＝", "0", "0", "123456789012.5", "0", "-12.3", "＝", "＝",
       "0", "100"},
  };
  const StatusOr<RowFilter> filter = ParseRowFilter(text);
  if (!filter.ok()) {
    Check(!filter.status().message().empty());
  } else {
    Check(!filter->conditions.empty());
    for (const RowCondition& condition : filter->conditions) {
      Check(condition.column >= 0 && condition.column < 14);
    }
    for (const auto& row : rows) filter->Matches(row);
  }
  const StatusOr<RowOrder> order = ParseRowOrder(text);
  if (!order.ok()) {
    Check(!order.status().message().empty());
  } else {
    Check(order->column >= 0 && order->column < 14);
    std::vector<std::vector<std::string>> sorted = rows;
    SortRows(sorted, *order);
    Check(std::is_permutation(sorted.begin(), sorted.end(), rows.begin(), rows.end()));
  }
  return 0;
}
