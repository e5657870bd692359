#include "base/csv_reader.h"

#include "base/blank_text.h"

namespace korvane {

bool CsvReader::AtLineEnd() const {
  return pos_ < data_.size() && (data_[pos_] == '\r' || data_[pos_] == '\n');
}

void CsvReader::SkipLineEnd() {
  if (data_[pos_] == '\r' && pos_ + 1 < data_.size() && data_[pos_ + 1] == '\n') ++pos_;
  ++pos_;
  ++line_;
  column_ = 0;
}

bool CsvReader::NextView(std::string_view& text, bool& quoted) {
  // Find where the next item starts: empty lines hold none.
  while (true) {
    while (pos_ < data_.size() && IsBlank(data_[pos_])) ++pos_;
    if (after_comma_) break;
    if (pos_ >= data_.size()) return false;
    if (!AtLineEnd()) break;
    SkipLineEnd();
  }
  after_comma_ = false;
  item_column_ = ++column_;
  item_line_ = line_;
  const size_t size = data_.size();
  const char* data = data_.data();
  if (pos_ < size && data[pos_] == '"') {
    quoted = true;
    size_t end = pos_ + 1;
    // Line ends inside the quotes still count as lines, so later items name the right line.
    while (end < size && data[end] != '"') {
      if (data[end] == '\n' || (data[end] == '\r' && (end + 1 == size || data[end + 1] != '\n'))) {
        ++line_;
      }
      ++end;
    }
    text = data_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end < size ? end + 1 : size;
    while (pos_ < size && data[pos_] != ',' && data[pos_] != '\r' && data[pos_] != '\n') ++pos_;
  } else {
    quoted = false;
    const size_t begin = pos_;
    while (pos_ < size && data[pos_] != ',' && data[pos_] != '\r' && data[pos_] != '\n') ++pos_;
    size_t end = pos_;
    while (end > begin && IsBlank(data[end - 1])) --end;
    text = data_.substr(begin, end - begin);
  }
  ended_row_ = true;
  cut_ = pos_ >= size;
  if (pos_ < size) {
    if (data[pos_] == ',') {
      ++pos_;
      after_comma_ = true;
      ended_row_ = false;
    } else {
      SkipLineEnd();
    }
  }
  return true;
}

std::optional<CsvItem> CsvReader::Next() {
  std::string_view text;
  bool quoted = false;
  if (!NextView(text, quoted)) return std::nullopt;
  CsvItem item;
  item.text = std::string(text);
  item.quoted = quoted;
  item.line = item_line_;
  item.column = item_column_;
  return item;
}

bool CsvReader::NextItemView(std::string_view& text, bool& row_end) {
  bool quoted = false;
  if (!NextView(text, quoted)) return false;
  if (!row_open_) row_line_ = item_line_;
  row_end = ended_row_;
  row_open_ = !ended_row_;
  return true;
}

bool CsvReader::NextRow(std::vector<std::string_view>& items) {
  items.clear();
  row_open_ = false;
  std::string_view text;
  bool quoted = false;
  do {
    if (!NextView(text, quoted)) return !items.empty();
    if (items.empty()) row_line_ = item_line_;
    items.push_back(text);
  } while (!ended_row_);
  return true;
}

}  // namespace korvane
