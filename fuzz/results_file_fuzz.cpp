// The results-file reader of `show`: the bytes are read as a results file; a file that reads gives
// the date text and a table of 14 columns with as many rows as its count says.

#include "fuzz/fuzz_support.h"
#include "screening/result_table.h"
#include "screening/screening_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const auto view = ParseResultsFile(fuzz::Bytes(data, size), "Zarek8.TXT");
  if (!view.ok()) {
    fuzz::Check(!view.status().message().empty(), "a failure says why");
    return 0;
  }
  StatusDateText(view->screen_date);
  fuzz::Check(view->titles.size() == 14, "the header holds 14 titles");
  fuzz::Check(view->count >= 0 && static_cast<size_t>(view->count) == view->rows.size(),
              "the count is the number of rows");
  for (const auto& row : view->rows) fuzz::Check(row.size() == 14, "every row holds 14 cells");
  fuzz::Check(view->rows.empty() || view->quoted.size() == 14, "every column is marked");
  return 0;
}
