#include "data/series_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "data/data_dir.h"

namespace korvane {
namespace {

// How long a lock is tried without a word before `waiting` is called: a commit or a screen
// usually ends within it.
constexpr auto kMoment = std::chrono::milliseconds(300);
constexpr auto kRetry = std::chrono::milliseconds(10);

}  // namespace

SeriesLock::SeriesLock(SeriesLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SeriesLock& SeriesLock::operator=(SeriesLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

SeriesLock::~SeriesLock() {
  if (fd_ >= 0) ::close(fd_);  // releases the lock
}

SeriesLock SeriesLock::Take(const std::filesystem::path& root, Mode mode,
                            const std::function<void()>& waiting) {
  SeriesLock lock;
  const std::optional<std::filesystem::path> folder = DataDir(root).Find("d");
  if (!folder) return lock;
  const int fd = ::open(folder->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lock;
  const int operation = mode == Mode::kRead ? LOCK_SH : LOCK_EX;
  // Tried without blocking for a moment, then waited for after saying so.
  const auto until = std::chrono::steady_clock::now() + kMoment;
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) {
      lock.fd_ = fd;
      return lock;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      ::close(fd);
      return lock;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(kRetry);
  }
  if (waiting) waiting();
  while (::flock(fd, operation) != 0) {
    if (errno == EINTR) continue;
    ::close(fd);
    return lock;
  }
  lock.fd_ = fd;
  return lock;
}

}  // namespace korvane
