// A page of the data API's lists ({"data": [...], "pagination_key": ...}) and the readers of the
// calendar, daily bar, master and TOPIX records over whatever records it holds. The input is the
// body of one answer.

#include <string>

#include "fetch/api_page.h"
#include "fetch/jquants_api.h"
#include "fetch/market_rows.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const std::string_view bytes = fuzz::Bytes(data, size);
  ApiErrorMessage(bytes);
  const auto page = ParseApiPage(bytes);
  if (!page.ok()) {
    fuzz::Check(!page.status().message().empty(), "a refused page says why");
    return 0;
  }
  fuzz::Check(!page->pagination_key || !page->pagination_key->empty(),
              "a pagination key is never empty");
  // The cache's form of the records reads back to the same records.
  const auto again = ParseApiPage(SerializeApiRecords(page->data));
  fuzz::Check(again.ok(), "the cache's form of a page reads back");
  fuzz::Check(again->data.size() == page->data.size(), "as many records");
  for (size_t r = 0; r < page->data.size(); ++r) {
    const auto& a = page->data[r].fields;
    const auto& b = again->data[r].fields;
    fuzz::Check(a.size() == b.size(), "as many fields");
    for (size_t f = 0; f < a.size(); ++f) {
      fuzz::Check(a[f].first == b[f].first && a[f].second.kind == b[f].second.kind &&
                      a[f].second.text == b[f].second.text,
                  "the same field");
    }
  }
  ReadCalendar(page->data, "page");
  ReadListedIssues(page->data, "page");
  ReadIndexBars(page->data, "page");
  if (auto bars = ReadDailyBars(page->data, "page"); bars.ok()) {
    FetchedMarket market;
    AddDayOfBars(market, 19000, *bars);
    fuzz::Check(market.records == static_cast<int64_t>(bars->size()), "every record is counted");
  }
  return 0;
}
