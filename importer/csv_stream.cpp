#include "importer/csv_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/file_io.h"
#include "base/message_text.h"

namespace korvane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

std::string Megabytes(size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

StatusOr<size_t> StringSource::Read(char* data, size_t size) {
  const size_t n = std::min(size, bytes_.size() - at_);
  std::memcpy(data, bytes_.data() + at_, n);
  at_ += n;
  return n;
}

Status StringSource::Rewind() {
  at_ = 0;
  return Status();
}

StatusOr<std::unique_ptr<FileSource>> FileSource::Open(const std::filesystem::path& path) {
  int error = 0;
  const int fd = OpenRegularFile(AT_FDCWD, path.c_str(), &error);
  if (fd < 0) {
    return Status::Error(
        error == kNotRegularFile ? StatusKind::kNotRegularFile : KindOfErrno(error),
        OpenFailureMessage(path, error), path);
  }
  struct stat info;
  const uint64_t size = ::fstat(fd, &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return std::unique_ptr<FileSource>(new FileSource(path, fd, size));
}

FileSource::~FileSource() {
  if (fd_ >= 0) ::close(fd_);
}

StatusOr<size_t> FileSource::Read(char* data, size_t size) {
  while (true) {
    const ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    return Status::Error(KindOfErrno(errno),
                         QuotePath(path_) + ": cannot read: " +
                             std::error_code(errno, std::generic_category()).message(),
                         path_);
  }
}

Status FileSource::Rewind() {
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    return Status::Error(KindOfErrno(errno),
                         QuotePath(path_) + ": cannot read it again: " +
                             std::error_code(errno, std::generic_category()).message(),
                         path_);
  }
  return Status();
}

CsvStream::CsvStream(ByteSource& source, std::string name, size_t piece_bytes)
    : source_(source), name_(std::move(name)), piece_bytes_(piece_bytes) {}

uint64_t CsvStream::position() const {
  return buffer_offset_ + begin_ + (reader_ ? reader_->position() : 0);
}

Status CsvStream::Rewind() {
  if (Status st = source_.Rewind(); !st.ok()) return st;
  buffer_offset_ = 0;
  begin_ = end_ = piece_end_ = 0;
  eof_ = started_ = mid_row_ = false;
  reader_.reset();
  line_base_ = row_line_ = 0;
  status_ = Status();
  return Status();
}

// The piece a reader goes over: for rows, up to the end of the last whole line (a row that runs
// past it is read again with the next piece); for items, all that is there. A CR at the end of
// the bytes read so far stays out, as its LF may follow in the next read.
void CsvStream::StartPiece(Mode mode) {
  mode_ = mode;
  piece_end_ = end_;
  if (!eof_) {
    if (piece_end_ > begin_ && buffer_[piece_end_ - 1] == '\r') --piece_end_;
    if (mode == Mode::kRows) {
      while (piece_end_ > begin_ && !IsLineEnd(buffer_[piece_end_ - 1])) --piece_end_;
    }
  }
  reader_.emplace(std::string_view(buffer_.data() + begin_, piece_end_ - begin_));
}

void CsvStream::Consume(size_t reader_position, int reader_line) {
  begin_ += reader_position;
  line_base_ += reader_line - 1;
  reader_.reset();
}

// Moves the unconsumed bytes to the front and reads more behind them, growing the buffer when
// it is full: for rows up to kMaxCsvRowBytes, for items not beyond one piece. False at the end of
// the source or on a failure.
bool CsvStream::Refill(Mode mode) {
  reader_.reset();
  if (eof_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    buffer_offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) {
    const size_t limit = mode == Mode::kRows ? std::max(kMaxCsvRowBytes, piece_bytes_)
                                             : std::max(piece_bytes_, buffer_.size());
    if (buffer_.size() >= limit) {
      status_ =
          Status::Error(StatusKind::kTooLarge,
                        QuoteText(name_) + " line " + std::to_string(line_base_ + 1) + ": " +
                            (mode == Mode::kRows ? "a line longer than " + Megabytes(limit)
                                                 : "an item longer than " + Megabytes(limit)) +
                            "; this is not a price file of rows and columns",
                        name_);
      return false;
    }
    buffer_.resize(buffer_.empty() ? piece_bytes_ : std::min(limit, buffer_.size() * 2));
  }
  auto n = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
  if (!n.ok()) {
    status_ = n.status();
    return false;
  }
  if (*n == 0) eof_ = true;
  end_ += *n;
  if (!started_ && (end_ >= kByteOrderMark.size() || eof_)) {
    started_ = true;
    if (std::string_view(buffer_.data(), end_).starts_with(kByteOrderMark)) {
      begin_ = kByteOrderMark.size();
    }
  }
  return true;
}

bool CsvStream::NextRow(std::vector<std::string_view>& items) {
  while (status_.ok()) {
    if (reader_ && mode_ == Mode::kRows) {
      const size_t before = reader_->position();
      const int line_before = reader_->line();
      if (reader_->NextRow(items)) {
        if (!reader_->last_item_cut() || (eof_ && piece_end_ == end_)) {
          row_line_ = line_base_ + reader_->row_line();
          return true;
        }
        Consume(before, line_before);  // the row goes on past the piece
      } else {
        Consume(reader_->position(), reader_->line());
        if (eof_ && begin_ == end_) return false;
      }
      if (!Refill(Mode::kRows) && !status_.ok()) return false;
      continue;
    }
    if (reader_) Consume(reader_->position(), reader_->line());
    mid_row_ = false;
    if (!started_ && !eof_) {
      if (!Refill(Mode::kRows) && !status_.ok()) return false;
      continue;
    }
    StartPiece(Mode::kRows);
    if (piece_end_ == begin_ && !eof_) {  // not one whole line yet
      if (!Refill(Mode::kRows) && !status_.ok()) return false;
    }
  }
  return false;
}

bool CsvStream::NextItem(std::string_view& item, bool& row_end) {
  while (status_.ok()) {
    if (reader_ && mode_ == Mode::kItems) {
      const size_t before = reader_->position();
      const int line_before = reader_->line();
      if (reader_->NextItemView(item, row_end)) {
        if (!reader_->last_item_cut() || (eof_ && piece_end_ == end_)) {
          if (!mid_row_) row_line_ = line_base_ + reader_->row_line();
          mid_row_ = !row_end;
          return true;
        }
        Consume(before, line_before);  // the item goes on past the piece
      } else {
        Consume(reader_->position(), reader_->line());
      }
      if (!Refill(Mode::kItems) && !status_.ok()) return false;
      continue;
    }
    if (reader_) Consume(reader_->position(), reader_->line());
    if (!started_ && !eof_) {
      if (!Refill(Mode::kItems) && !status_.ok()) return false;
      continue;
    }
    if (mid_row_) {
      // A comma left the row open. When only blanks and a line end (or the end of the data)
      // follow, the row ends with an empty item, which a reader starting here would take for an
      // empty line.
      size_t at = begin_;
      while (at < end_ && (buffer_[at] == ' ' || buffer_[at] == '\t')) ++at;
      if (at == end_ && !eof_) {
        if (!Refill(Mode::kItems) && !status_.ok()) return false;
        continue;
      }
      if (at == end_ || IsLineEnd(buffer_[at])) {
        mid_row_ = false;
        item = std::string_view();
        row_end = true;
        return true;
      }
    }
    if (begin_ == end_ && eof_) return false;
    StartPiece(Mode::kItems);
  }
  return false;
}

}  // namespace korvane
