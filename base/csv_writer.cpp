/*
 * Appends fields to one line, one call at a time; each field method calls Separate first, so
 * commas fall only between fields.
 */
#include "base/csv_writer.h"

#include "base/number_text.h"

namespace korvane {

void CsvLine::Separate() {
  // The first field finds empty_ true and gets no comma, so Integer(1) then Integer(2) builds
  // "1,2".
  if (!empty_) line_ += ',';
  empty_ = false;
}

CsvLine& CsvLine::Text(std::string_view text) {
  Separate();
  line_ += '"';
  line_ += text;
  line_ += '"';
  return *this;
}

CsvLine& CsvLine::Integer(long long value) {
  Separate();
  line_ += std::to_string(value);
  return *this;
}

CsvLine& CsvLine::Number(float value) {
  Separate();
  line_ += FormatFloat(value);
  return *this;
}

CsvLine& CsvLine::Number(double value) {
  Separate();
  line_ += FormatDouble(value);
  return *this;
}

}  // namespace korvane
