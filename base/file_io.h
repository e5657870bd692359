#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"

namespace korvane {

// The error OpenRegularFile gives for a name that exists but is not a regular file (a folder, a
// FIFO, a device, a socket). Errors of the system are positive errno values.
inline constexpr int kNotRegularFile = -1;

// Opens `name` for reading when it is a regular file: `name` relative to the open folder
// `folder_fd`, or a path when `folder_fd` is AT_FDCWD. A symlink is followed. The open never waits
// on a FIFO or a device, and nothing is read from one. Returns the descriptor, or -1 with `*error`
// set to errno (ENOENT: no such file) or to kNotRegularFile.
int OpenRegularFile(int folder_fd, const char* name, int* error);

// The two halves of OpenRegularFile, for a reader that reads a bounded number of bytes and looks
// at what kind of file it read only when the bytes look wrong (which saves a system call per file
// on the thousands of files of a run): the open that never waits, and the check of an open
// descriptor (0 for a regular file, else kNotRegularFile or errno).
int OpenWithoutWaiting(int folder_fd, const char* name, int* error);
int RegularFileError(int fd);

// The message for a failed OpenRegularFile of `path`: "\"PATH\": file not found", "\"PATH\" is not
// a regular file" or "\"PATH\": cannot open: REASON".
std::string OpenFailureMessage(const std::filesystem::path& path, int error);

// The failure of an OpenRegularFile of `path` with that message, of kind kNotFound,
// kNotRegularFile or the kind of the errno, naming `path`.
Status OpenFailure(const std::filesystem::path& path, int error);

// Reads the regular file at `path` whole. Fails with a message naming it when it does not exist
// ("file not found", kNotFound), is not a regular file (kNotRegularFile), cannot be read (the kind
// of the errno), or holds more than `max_size` bytes (kTooLarge), a bound each reader sets far
// above any real file of its kind. The failure's path is `path`.
StatusOr<std::string> ReadWholeFile(const std::filesystem::path& path, size_t max_size);

// Reads the first `max_size` bytes of the regular file at `path` (all of a shorter file), for a
// reader that never looks further. Fails as ReadWholeFile does, a longer file apart.
StatusOr<std::string> ReadFileStart(const std::filesystem::path& path, size_t max_size);

// A folder opened for writing below a root folder. The root is taken as the system finds it, a
// link to it or on the way to it followed (a user's own paths may pass through links); each folder
// below it is opened one at a time without following a link, so that a write never lands where a
// link planted inside the root points. Files are then created, renamed and removed relative to
// the open folder, so a folder swapped for a link after the open changes nothing.
class Folder {
 public:
  Folder() = default;
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  // Opens `root / relative` (`relative` empty: the root itself). With `create`, missing folders
  // are made, the root's included, and each folder made below the root is added to `*made` when
  // given. Fails naming the folder when one below the root is a link ("replace it with a real
  // folder"), is not a folder, or is missing and not to be made; nothing is made past that point.
  static StatusOr<Folder> Open(const std::filesystem::path& root,
                               const std::filesystem::path& relative, bool create,
                               std::vector<std::filesystem::path>* made = nullptr);

  int fd() const { return fd_; }
  // root / relative, for messages.
  const std::filesystem::path& path() const { return path_; }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

// Writes a file whole or not at all: through a temporary file "NAME.tmp-PID-RANDOM" created anew
// in the same folder (never through a name that already exists, a symlink included), synced to
// disk and renamed over the old file. An old file that is a symlink is replaced by the new file,
// its target left alone; an old entry that is neither a regular file nor a symlink (a folder, a
// FIFO) is refused. On any failure the old file is left as it was and the temporary file is
// removed; the message names the file. Temporary files of this naming in the folder whose process
// has ended (left by a write that was killed) are removed first.
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);
// The same for the file `name` in the open folder `folder`.
Status WriteFileAtomically(const Folder& folder, const std::string& name,
                           std::string_view contents);

// Creates a new file beside `path` for reading and writing, named as WriteFileAtomically names its
// temporary files ("NAME.tmp-PID-RANDOM"), so that RemoveStaleTemporaries removes it once this
// process has ended. Returns the descriptor and sets `*temp` to its path, or -1 with the failure,
// naming `path`, in `*status`.
int CreateTemporaryFile(const std::filesystem::path& path, std::string* temp, Status* status);

// Removes the regular files "NAME.tmp-PID-RANDOM" (and "NAME.tmp-PID") in `folder` whose process
// no longer runs; of every NAME when `name` is empty. Anything else, and any file it cannot
// judge, is left alone.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& name);
void RemoveStaleTemporaries(const Folder& folder, const std::string& name);

// Files written as one set: each is written to a temporary file beside it, and Commit() flushes
// them all to the disk and renames them into place in the order they were added. Until Commit()
// no file at the final paths has changed, so a failure while writing leaves them all as they were;
// the temporary files of a set that is not committed are removed when the object goes away. One
// flush for the whole set makes writing thousands of small files cheap.
class FileSet {
 public:
  FileSet() = default;
  FileSet(const FileSet&) = delete;
  FileSet& operator=(const FileSet&) = delete;
  ~FileSet();

  // Writes `contents` to a temporary file beside `path` (whose folder must exist).
  Status Add(const std::filesystem::path& path, std::string_view contents);
  // The same for the file `name` in the open folder `folder`, which the set keeps open until the
  // file is renamed.
  Status Add(const Folder& folder, const std::string& name, std::string_view contents);
  // Flushes every temporary file to the disk, then renames each over its final path. A failed
  // rename stops the commit with the files renamed before it in place.
  Status Commit();
  // Removes the temporary files written so far.
  void Discard();

  // The two halves of Commit, for a caller that records the renames before it makes them: the
  // flush, and the temporary files with their final paths, in the order added. Release forgets
  // them without removing them (their renames are then the caller's).
  Status Flush();
  const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& staged() const {
    return staged_;
  }
  void Release() {
    staged_.clear();
    staged_in_.clear();
  }

  size_t size() const { return staged_.size(); }

 private:
  // The descriptor of the open folder at `path`, opened once per set: a copy of `folder`'s, or
  // for `folder` -1 the folder as the system finds it. -1 with the errno in `*error`.
  int FolderFd(const std::filesystem::path& path, int folder, int* error);
  // Writes `contents` to a temporary file beside `name` in the open folder `dir` (at `folder`).
  Status AddIn(int dir, const std::filesystem::path& folder, const std::string& name,
               const std::filesystem::path& path, std::string_view contents);

  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> staged_;  // temp, final
  std::vector<int> staged_in_;  // for each staged file, the descriptor of its folder
  std::vector<std::pair<std::string, int>> folders_;  // the folders open, by path
};

// The system calls through which WriteFileAtomically creates, writes, syncs and renames its
// temporary file, each with the arguments, results and errno of its POSIX namesake. Tests replace
// them to play a full disk or a failing rename.
struct FileWriteCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open = nullptr;
  std::function<ssize_t(int fd, const void* data, size_t size)> write = nullptr;
  std::function<int(int fd)> fsync = nullptr;
  std::function<int(const char* from, const char* to)> rename = nullptr;
};

// The calls of the system.
FileWriteCalls SystemFileWriteCalls();

// Makes every later WriteFileAtomically go through `calls` (an empty member: the system's call);
// returns the calls used until now.
FileWriteCalls SetFileWriteCalls(FileWriteCalls calls);

}  // namespace korvane
