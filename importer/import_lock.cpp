#include "importer/import_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "base/file_io.h"
#include "base/message_text.h"

namespace korvane {

namespace fs = std::filesystem;

ImportLock::ImportLock(ImportLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), made_(std::exchange(other.made_, {})) {}

ImportLock& ImportLock::operator=(ImportLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    made_ = std::exchange(other.made_, {});
  }
  return *this;
}

ImportLock::~ImportLock() { Release(); }

void ImportLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
  fd_ = -1;
  if (!made_.empty()) ::rmdir(made_.c_str());  // only when empty
  made_.clear();
}

StatusOr<ImportLock> ImportLock::Acquire(const fs::path& dir, bool wait) {
  ImportLock lock;
  int made = ::mkdir(dir.c_str(), 0777);
  if (made != 0 && errno == ENOENT && dir.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(dir.parent_path(), ec);
    made = ::mkdir(dir.c_str(), 0777);
  }
  if (made == 0) {
    lock.made_ = dir;
  } else if (errno != EEXIST) {
    const int error = errno;
    return Status::Error(KindOfErrno(error),
                         QuotePath(dir) + ": cannot create: " +
                             std::error_code(error, std::generic_category()).message(),
                         dir);
  }
  lock.fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock.fd_ < 0) {
    const int error = errno;
    struct stat info;
    if (error == ENOTDIR && ::stat(dir.c_str(), &info) == 0) {
      const char* what = S_ISREG(info.st_mode) ? "a file" : "not a folder";
      return Status::Error(StatusKind::kNotRegularFile,
                           QuotePath(dir) + " is " + what +
                               "; --to names the folder to write the data directory into",
                           dir);
    }
    return OpenFailure(dir, error);
  }
  while (::flock(lock.fd_, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    if (error == EWOULDBLOCK) {
      return Status::Error(StatusKind::kBusy,
                           QuotePath(dir) +
                               " is being written by another import or fetch; run this one again "
                               "when that one has ended (or add --wait)",
                           dir);
    }
    return Status::Error(KindOfErrno(error),
                         QuotePath(dir) + ": cannot lock: " +
                             std::error_code(error, std::generic_category()).message(),
                         dir);
  }
  return lock;
}

}  // namespace korvane
