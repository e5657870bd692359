// Fuzz target of the reader of daily-price CSV files and of stock lists: any bytes, read in
// memory and a few bytes at a time, give rows or a message, never a crash. Every row handed on
// must hold what the reader promises: a storable code, a day in the calendar files' range, prices
// above 0, a high not below the low, a volume of 0 or more and a split the files can hold.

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
  // the index file whose rows all belong to 1001; and the size of the pieces it is read in, so
  // that rows and items fall across the pieces' ends.
  const uint8_t mode = size > 0 ? data[0] % 3 : 0;
  const size_t piece = size > 0 ? size_t{24} + data[0] / 3 % 64 : 64;
  PriceFileOptions options;
  options.name = "fuzz.csv";
  options.file_code = mode == 0 ? 0 : mode == 1 ? 7203 : 1001;
  options.force_code = mode == 2;
  PriceFileCallbacks callbacks;
  callbacks.bad_row = [](const BadRow& row) { return !row.message.empty(); };
  callbacks.row = [](int code, const PriceRow& row) {
    const int ymd = Yyyymmdd(row.day);
    if (code < kFirstImportCode || code > kLastImportCode) std::abort();
    if (ymd < kFirstImportDate || ymd > kLastImportDate) std::abort();
    if (!(row.bar.low > 0) || row.bar.high < row.bar.low || !(row.bar.volume >= 0)) std::abort();
    if (row.bar.split <= -100) std::abort();
    return Status();
  };
  StringSource source(bytes);
  CsvStream stream(source, options.name, piece);
  auto result = ReadPriceFile(stream, options, callbacks);
  (void)result;
  auto list = ReadStockList(bytes, "fuzz-list.csv", [](const std::string&) {});
  if (list.ok()) {
    for (const ListedStock& stock : *list) {
      if (stock.code < kFirstImportCode || stock.code > kLastImportCode) std::abort();
    }
  }
  return 0;
}
