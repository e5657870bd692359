#include "importer/row_store.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <type_traits>

#include "base/message_text.h"
#include "base/positional_io.h"

namespace korvane {
namespace {

static_assert(std::is_trivially_copyable_v<PriceRow>);

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// A file without a name in `folder`, removed by the system when it is closed.
int NamelessFile(const std::filesystem::path& folder, int& error) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = (folder / "korvane-import-rows-XXXXXX").string();
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  ::unlink(name.c_str());
  return fd;
}

Status WriteAt(int fd, const char* data, size_t size, uint64_t offset,
               const std::filesystem::path& folder) {
  const int error = WriteAllAt(fd, data, size, offset);
  if (error == 0) return Status();
  return Status::Error(KindOfErrno(error),
                       "the rows read so far could not be put aside in a temporary file in " +
                           QuotePath(folder) + ": " + ErrorText(error) +
                           "; free some space there (or set TMPDIR to a folder with room)",
                       folder);
}

Status ReadAt(int fd, char* data, size_t size, uint64_t offset) {
  const int error = ReadAllAt(fd, data, size, offset);
  if (error == 0) return Status();
  return Status::Error(
      KindOfErrno(error),
      "the rows put aside in a temporary file could not be read back: " + ErrorText(error));
}

}  // namespace

RowStore::RowStore(size_t budget_bytes, std::filesystem::path folder)
    : budget_(budget_bytes),
      folder_(std::move(folder)),
      by_code_(kLastImportCode + 1),
      has_(kLastImportCode + 1, false) {}

RowStore::~RowStore() {
  if (fd_ >= 0) ::close(fd_);
}

RowStore::RowStore(RowStore&& other) noexcept
    : budget_(other.budget_),
      folder_(std::move(other.folder_)),
      by_code_(std::move(other.by_code_)),
      has_(std::move(other.has_)),
      bytes_(other.bytes_),
      rows_(other.rows_),
      fd_(other.fd_),
      file_end_(other.file_end_),
      spills_(std::move(other.spills_)) {
  other.fd_ = -1;
}

Status RowStore::Add(int code, const PriceRow& row) {
  std::vector<PriceRow>& list = by_code_[static_cast<size_t>(code)];
  const size_t capacity = list.capacity();
  list.push_back(row);
  bytes_ += (list.capacity() - capacity) * sizeof(PriceRow);
  has_[static_cast<size_t>(code)] = true;
  ++rows_;
  return bytes_ > budget_ ? Spill() : Status();
}

Status RowStore::Spill() {
  if (fd_ < 0) {
    if (folder_.empty()) {
      std::error_code ec;
      folder_ = std::filesystem::temp_directory_path(ec);
      if (ec) folder_ = "/tmp";
    }
    int error = 0;
    fd_ = NamelessFile(folder_, error);
    if (fd_ < 0) {
      return Status::Error(KindOfErrno(error),
                           "no temporary file can be made in " + QuotePath(folder_) +
                               " to put aside the rows read so far: " + ErrorText(error) +
                               "; set TMPDIR to a folder where files can be made",
                           folder_);
    }
  }
  std::vector<Extent> extents;
  for (size_t code = 0; code < by_code_.size(); ++code) {
    std::vector<PriceRow>& list = by_code_[code];
    if (list.empty()) continue;
    const size_t size = list.size() * sizeof(PriceRow);
    if (Status st =
            WriteAt(fd_, reinterpret_cast<const char*>(list.data()), size, file_end_, folder_);
        !st.ok()) {
      return st;
    }
    extents.push_back({static_cast<int>(code), file_end_, list.size()});
    file_end_ += size;
    std::vector<PriceRow>().swap(list);
  }
  spills_.push_back(std::move(extents));
  bytes_ = 0;
  return Status();
}

Status RowStore::ForEachCode(
    const std::function<Status(int code, std::vector<PriceRow>& rows)>& visit) {
  std::vector<size_t> next(spills_.size(), 0);  // per spill, the next extent to read
  std::vector<PriceRow> rows;
  for (int code = kFirstImportCode; code <= kLastImportCode; ++code) {
    if (!has_[static_cast<size_t>(code)]) continue;
    rows.clear();
    for (size_t s = 0; s < spills_.size(); ++s) {
      const std::vector<Extent>& extents = spills_[s];
      if (next[s] >= extents.size() || extents[next[s]].code != code) continue;
      const Extent& extent = extents[next[s]++];
      const size_t at = rows.size();
      rows.resize(at + extent.rows);
      if (Status st = ReadAt(fd_, reinterpret_cast<char*>(rows.data() + at),
                             extent.rows * sizeof(PriceRow), extent.offset);
          !st.ok()) {
        return st;
      }
    }
    std::vector<PriceRow>& held = by_code_[static_cast<size_t>(code)];
    rows.insert(rows.end(), held.begin(), held.end());
    std::vector<PriceRow>().swap(held);
    if (Status st = visit(code, rows); !st.ok()) return st;
  }
  return Status();
}

}  // namespace korvane
