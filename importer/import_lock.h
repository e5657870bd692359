#pragma once

#include <filesystem>

#include "base/status.h"

namespace korvane {

// Keeps imports (and fetches) into one data directory apart: an advisory lock (flock) on the
// folder itself, so no file is added that readers of the directory would come across. The folder
// is made when missing; the lock is released when the object goes away, and a folder it made
// that is still empty then is removed again.
class ImportLock {
 public:
  ImportLock() = default;
  ImportLock(ImportLock&& other) noexcept;
  ImportLock& operator=(ImportLock&& other) noexcept;
  ImportLock(const ImportLock&) = delete;
  ImportLock& operator=(const ImportLock&) = delete;
  ~ImportLock();

  // Locks `dir`: at once, or failing (kBusy, naming the folder) when another import holds it;
  // with `wait`, once the other import ends. Fails, naming it, when `dir` is not a folder or
  // cannot be made.
  static StatusOr<ImportLock> Acquire(const std::filesystem::path& dir, bool wait);

 private:
  void Release();

  int fd_ = -1;
  std::filesystem::path made_;  // the folder made for the import, if it was
};

}  // namespace korvane
