#include "base/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvane {
namespace {

std::string Quote(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

std::string ErrnoText() { return std::strerror(errno); }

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
  std::filesystem::path temp = path;
  temp += ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Status::Error(Quote(path) + ": cannot write: " + ErrnoText());
  const char* p = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string error = ErrnoText();
      ::close(fd);
      ::unlink(temp.c_str());
      return Status::Error(Quote(path) + ": cannot write: " + error);
    }
    p += n;
    left -= static_cast<size_t>(n);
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

}  // namespace korvane
