#pragma once

#include <string>
#include <string_view>

namespace korvane {

// Builds one comma-separated line: texts in double quotes as they stand, numbers as plain text.
// Lines end with CR LF.
class CsvLine {
 public:
  CsvLine& Text(std::string_view text);
  CsvLine& Integer(long long value);
  CsvLine& Number(float value);   // at most 7 significant digits
  CsvLine& Number(double value);  // at most 15 significant digits
  // The line with its CR LF.
  std::string Finish() const { return line_ + "\r\n"; }

 private:
  void Separate();
  std::string line_;
  bool empty_ = true;
};

}  // namespace korvane
