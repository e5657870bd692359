#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/csv_reader.h"
#include "base/status.h"

namespace korvane {

// Where the bytes of a file come from, a piece at a time.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `data`: the number read, 0 at the end.
  virtual StatusOr<size_t> Read(char* data, size_t size) = 0;
  // Starts again from the first byte.
  virtual Status Rewind() = 0;
};

// The bytes of a string, which must outlive the source.
class StringSource : public ByteSource {
 public:
  explicit StringSource(std::string_view bytes) : bytes_(bytes) {}
  StatusOr<size_t> Read(char* data, size_t size) override;
  Status Rewind() override;

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

// A regular file, opened without waiting on a FIFO or a device and read as it stands.
class FileSource : public ByteSource {
 public:
  // Fails, naming the file, when it does not exist, is not a regular file or cannot be opened.
  static StatusOr<std::unique_ptr<FileSource>> Open(const std::filesystem::path& path);
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  StatusOr<size_t> Read(char* data, size_t size) override;
  Status Rewind() override;
  uint64_t size() const { return size_; }

 private:
  FileSource(std::filesystem::path path, int fd, uint64_t size)
      : path_(std::move(path)), fd_(fd), size_(size) {}
  std::filesystem::path path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// The most a row of a price file may take; a longer line is refused with a message.
inline constexpr size_t kMaxCsvRowBytes = size_t{16} << 20;
// The piece a stream reads at a time, and the most one item read by NextItem may take.
inline constexpr size_t kCsvPieceBytes = size_t{1} << 20;

// Comma-separated rows read from a ByteSource a piece at a time, as CsvReader reads them from
// memory (a byte-order mark at the start dropped), so that a file of any size is read with a
// buffer of one piece, grown only as far as its longest row needs (at most kMaxCsvRowBytes).
class CsvStream {
 public:
  explicit CsvStream(ByteSource& source, std::string name, size_t piece_bytes = kCsvPieceBytes);

  // The items of the next row, each a view into the stream's buffer that stays valid until the
  // next call. False at the end of the data, or on a failure (status()).
  bool NextRow(std::vector<std::string_view>& items);
  // The next item alone, for a line that may be too long to hold whole (a header): `row_end`
  // tells the last item of its row. The view stays valid until the next call. An item longer
  // than one piece is a failure. Rows and items may be mixed at row ends.
  bool NextItem(std::string_view& item, bool& row_end);

  // The 1-based line on which the row (or item) last returned starts.
  int row_line() const { return row_line_; }
  // Bytes of the source consumed so far.
  uint64_t position() const;
  const Status& status() const { return status_; }
  // Starts again from the first byte of the source.
  Status Rewind();

 private:
  enum class Mode { kRows, kItems };
  void StartPiece(Mode mode);
  void Consume(size_t reader_position, int reader_line);
  bool Refill(Mode mode);

  ByteSource& source_;
  std::string name_;
  size_t piece_bytes_;
  std::vector<char> buffer_;
  uint64_t buffer_offset_ = 0;  // the source's offset of buffer_[0]
  size_t begin_ = 0, end_ = 0;  // the unconsumed bytes
  bool eof_ = false, started_ = false;
  std::optional<CsvReader> reader_;  // over [begin_, piece_end_)
  Mode mode_ = Mode::kRows;
  size_t piece_end_ = 0;
  int line_base_ = 0;  // lines before the piece
  int row_line_ = 0;
  bool mid_row_ = false;  // NextItem returned an item that did not end its row
  Status status_;
};

}  // namespace korvane
