// Fuzz target of the reader of daily-price CSV files and of stock lists: any bytes, read in
// memory, give rows or a message, never a crash. Every row stored must hold what the reader
// promises: a day in the calendar files' range, prices above 0 and a high not below the low.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "importer/price_csv.h"
#include "importer/stock_list.h"
#include "marketfiles/calendar_dates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The first byte chooses how the file is read: with or without a code from its name, or as
  // the index file whose rows all belong to 1001.
  const uint8_t mode = size > 0 ? data[0] % 3 : 0;
  PriceFileOptions options;
  options.name = "fuzz.csv";
  options.file_code = mode == 0 ? 0 : mode == 1 ? 7203 : 1001;
  options.force_code = mode == 2;
  PriceFileCallbacks callbacks;
  callbacks.bad_row = [](const BadRow& row) { return !row.message.empty(); };
  PriceRows rows;
  auto result = ReadPriceFile(bytes, options, callbacks, rows);
  if (result.ok()) {
    for (const auto& list : rows.by_code) {
      for (const PriceRow& row : list) {
        const int ymd = Yyyymmdd(row.day);
        if (ymd < kFirstImportDate || ymd > kLastImportDate) std::abort();
        if (!(row.bar.low > 0) || row.bar.high < row.bar.low || !(row.bar.volume >= 0)) {
          std::abort();
        }
      }
    }
  }
  auto list = ReadStockList(bytes, "fuzz-list.csv", [](const std::string&) {});
  if (list.ok()) {
    for (const ListedStock& stock : *list) {
      if (stock.code < kFirstImportCode || stock.code > kLastImportCode) std::abort();
    }
  }
  return 0;
}
