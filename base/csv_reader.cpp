#include "base/csv_reader.h"

namespace korvane {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool CsvReader::AtLineEnd() const {
  return pos_ < data_.size() && (data_[pos_] == '\r' || data_[pos_] == '\n');
}

void CsvReader::SkipLineEnd() {
  if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ++pos_;
  ++pos_;
  ++line_;
  column_ = 0;
}

std::optional<CsvItem> CsvReader::Next() {
  // Find where the next item starts: empty lines hold none.
  while (true) {
    while (pos_ < data_.size() && IsBlank(data_[pos_])) ++pos_;
    if (after_comma_) break;
    if (pos_ >= data_.size()) return std::nullopt;
    if (!AtLineEnd()) break;
    SkipLineEnd();
  }
  after_comma_ = false;
  CsvItem item;
  item.line = line_;
  item.column = ++column_;
  if (pos_ < data_.size() && data_[pos_] == '"') {
    item.quoted = true;
    const size_t close = data_.find('"', pos_ + 1);
    const size_t end = close == std::string_view::npos ? data_.size() : close;
    item.text = std::string(data_.substr(pos_ + 1, end - pos_ - 1));
    pos_ = close == std::string_view::npos ? data_.size() : close + 1;
    while (pos_ < data_.size() && data_[pos_] != ',' && !AtLineEnd()) ++pos_;
  } else {
    const size_t begin = pos_;
    while (pos_ < data_.size() && data_[pos_] != ',' && !AtLineEnd()) ++pos_;
    size_t end = pos_;
    while (end > begin && IsBlank(data_[end - 1])) --end;
    item.text = std::string(data_.substr(begin, end - begin));
  }
  if (pos_ < data_.size()) {
    if (data_[pos_] == ',') {
      ++pos_;
      after_comma_ = true;
    } else {
      SkipLineEnd();
    }
  }
  return item;
}

}  // namespace korvane
