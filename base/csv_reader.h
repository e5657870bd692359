#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One item of comma-separated text.
struct CsvItem {
  std::string text;  // the bytes of the item, without quotes and surrounding blanks
  bool quoted = false;
  int line = 0;    // 1-based line the item starts on
  int column = 0;  // 1-based position of the item on its line
};

// Reads comma-separated items one at a time, the way the data package's text files are read:
// items are separated by commas or line ends (CR, LF or CR LF), blanks around an unquoted item are
// skipped, a quoted item runs to its closing quote and may hold commas and line ends, and whatever
// follows the closing quote up to the next separator is ignored. Line ends only separate: an empty
// line gives no item, while a comma followed by a line end, or by the end, gives one empty item.
class CsvReader {
 public:
  explicit CsvReader(std::string_view data) : data_(data) {}

  // The next item, or nothing at the end of the data.
  std::optional<CsvItem> Next();

  // The items of the next row: every item up to the line end that closes it. Each view points
  // into the data given to the constructor. False at the end of the data (items left empty).
  // Rows and single items may be mixed.
  bool NextRow(std::vector<std::string_view>& items);
  // The next item as a view into the data, and whether it ends its row (a line end or the end of
  // the data follows it). False at the end of the data. Items and rows may be mixed at row ends.
  bool NextItemView(std::string_view& text, bool& row_end);
  // The 1-based line on which the row last returned by NextRow (or begun by NextItemView) starts.
  int row_line() const { return row_line_; }
  // Bytes consumed so far.
  size_t position() const { return pos_; }
  // The 1-based line the reader stands on.
  int line() const { return line_; }
  // True when the item last read ran into the end of the data, with no comma or line end after
  // it: in data read piece by piece, it may go on in the next piece.
  bool last_item_cut() const { return cut_; }

 private:
  // Finds the next item; false at the end of the data. Sets `ended_row_` when a line end or the
  // end of the data follows the item.
  bool NextView(std::string_view& text, bool& quoted);
  bool AtLineEnd() const;
  void SkipLineEnd();

  std::string_view data_;
  size_t pos_ = 0;
  int line_ = 1;
  int column_ = 0;
  int item_line_ = 0;
  int item_column_ = 0;
  int row_line_ = 0;
  bool after_comma_ = false;
  bool ended_row_ = false;
  bool cut_ = false;
  bool row_open_ = false;  // NextItemView returned an item that did not end its row
};

}  // namespace korvane
