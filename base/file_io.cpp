#include "base/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane {
namespace {

std::string Quote(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

std::string ErrnoText() { return std::strerror(errno); }

std::filesystem::path TempPath(const std::filesystem::path& path) {
  std::filesystem::path temp = path;
  temp += ".tmp-" + std::to_string(::getpid());
  return temp;
}

// Writes all of `contents` to `fd`; false with errno set on failure.
bool WriteAll(int fd, std::string_view contents) {
  const char* p = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

StatusOr<std::string> ReadWholeFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Status::Error(Quote(path) + ": file not found");
    return Status::Error(Quote(path) + ": cannot open: " + ErrnoText());
  }
  std::string contents;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string error = ErrnoText();
      ::close(fd);
      return Status::Error(Quote(path) + ": cannot read: " + error);
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return contents;
}

Status WriteFileAtomically(const std::filesystem::path& path, std::string_view contents) {
  const std::filesystem::path temp = TempPath(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Status::Error(Quote(path) + ": cannot write: " + ErrnoText());
  if (!WriteAll(fd, contents)) {
    const std::string error = ErrnoText();
    ::close(fd);
    ::unlink(temp.c_str());
    return Status::Error(Quote(path) + ": cannot write: " + error);
  }
  const bool synced = ::fsync(fd) == 0;
  const std::string sync_error = synced ? "" : ErrnoText();
  if (::close(fd) != 0 || !synced) {
    const std::string error = synced ? ErrnoText() : sync_error;
    ::unlink(temp.c_str());
    return Status::Error(Quote(path) + ": cannot write: " + error);
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const std::string error = ErrnoText();
    ::unlink(temp.c_str());
    return Status::Error(Quote(path) + ": cannot replace: " + error);
  }
  return Status();
}

FileSet::~FileSet() { Discard(); }

Status FileSet::Add(const std::filesystem::path& path, std::string_view contents) {
  const std::filesystem::path temp = TempPath(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Status::Error(Quote(path) + ": cannot write: " + ErrnoText());
  staged_.emplace_back(temp, path);
  const bool written = WriteAll(fd, contents);
  const std::string error = written ? "" : ErrnoText();
  if (::close(fd) != 0 || !written) {
    return Status::Error(Quote(path) + ": cannot write: " + (written ? ErrnoText() : error));
  }
  return Status();
}

Status FileSet::Commit() {
  if (staged_.empty()) return Status();
  // One flush of the file system holding the set instead of one per file; where that is not
  // possible, each file is flushed on its own.
  const std::filesystem::path folder = staged_.front().second.parent_path();
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = dir >= 0 && ::syncfs(dir) == 0;
  if (dir >= 0) ::close(dir);
  if (!synced) {
    for (const auto& [temp, path] : staged_) {
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0 || ::fsync(fd) != 0) {
        const std::string error = ErrnoText();
        if (fd >= 0) ::close(fd);
        return Status::Error(Quote(path) + ": cannot write: " + error);
      }
      ::close(fd);
    }
  }
  for (size_t i = 0; i < staged_.size(); ++i) {
    const auto& [temp, path] = staged_[i];
    if (::rename(temp.c_str(), path.c_str()) != 0) {
      const std::string error = ErrnoText();
      staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
      return Status::Error(Quote(path) + ": cannot replace: " + error);
    }
  }
  staged_.clear();
  return Status();
}

void FileSet::Discard() {
  for (const auto& [temp, path] : staged_) ::unlink(temp.c_str());
  staged_.clear();
}

}  // namespace korvane
