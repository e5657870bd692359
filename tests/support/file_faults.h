#pragma once

#include <sys/types.h>

#include <filesystem>

#include "base/file_io.h"

namespace korvane::testing {

// Makes WriteFileAtomically go through `calls` while the object lives (an empty member: the
// system's call), to play a full disk, a read-only folder or a failing rename.
class ScopedFileWriteCalls {
 public:
  explicit ScopedFileWriteCalls(FileWriteCalls calls) : before_(SetFileWriteCalls(calls)) {}
  ~ScopedFileWriteCalls() { SetFileWriteCalls(before_); }
  ScopedFileWriteCalls(const ScopedFileWriteCalls&) = delete;
  ScopedFileWriteCalls& operator=(const ScopedFileWriteCalls&) = delete;

 private:
  FileWriteCalls before_;
};

// The id of a process that has ended: a child started and waited for.
pid_t DeadProcessId();

// Whether the file system lets this process write into `folder` whatever its permissions say (as
// root does): tests of permissions then skip.
bool CanWriteDespitePermissions(const std::filesystem::path& folder);

}  // namespace korvane::testing
