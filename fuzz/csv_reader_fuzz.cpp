// The comma-separated reader under every text file of the package, with the number parsers and
// the CP932 decoding that read its items.

#include <string>

#include "base/cp932.h"
#include "base/csv_reader.h"
#include "base/number_text.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  const std::string_view bytes = fuzz::Bytes(data, size);
  CsvReader reader(bytes);
  size_t items = 0;
  int line = 1;
  while (const auto item = reader.Next()) {
    // Every item but a last empty one after a comma takes at least one byte.
    fuzz::Check(++items <= bytes.size() + 1, "the reader comes to an end");
    fuzz::Check(item->line >= line, "lines never go back");
    fuzz::Check(item->column >= 1, "columns count from 1");
    fuzz::Check(item->text.size() <= bytes.size(), "an item is part of the bytes");
    line = item->line;
    const auto as_double = ParseDouble(item->text);
    const auto as_float = ParseFloat(item->text);
    fuzz::Check(!as_float || as_double, "a text read as a float also reads as a double");
    DecodeCp932(item->text);
  }
  const std::string utf8 = DecodeCp932(bytes);
  const auto back = EncodeCp932(utf8);
  if (!back.ok()) fuzz::Check(!back.status().message().empty(), "a failure says why");
  return 0;
}
