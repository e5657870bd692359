#include "base/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/file_pieces.h"
#include "base/message_text.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

std::string ErrorText(int error) { return std::strerror(error); }

// "4 MiB", "20000 bytes".
std::string SizeText(size_t bytes) {
  if (bytes >= (size_t{1} << 20) && bytes % (size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  return std::to_string(bytes) + " bytes";
}

StatusOr<std::string> ReadRegularFile(const fs::path& path, size_t max_size, bool whole) {
  int error = 0;
  const int fd = OpenRegularFile(AT_FDCWD, path.c_str(), &error);
  if (fd < 0) return OpenFailure(path, error);
  const auto too_large = [&] {
    return Status::Error(StatusKind::kTooLarge,
                         QuotePath(path) + " is larger than " + SizeText(max_size) +
                             ", far more than a file of its kind holds; it was not read",
                         path);
  };
  struct stat info {};
  if (::fstat(fd, &info) == 0 && whole && static_cast<uintmax_t>(info.st_size) > max_size) {
    ::close(fd);
    return too_large();
  }
  // A whole read asks for one byte more than it takes, to see a file that has grown past the
  // bound since it was measured.
  const size_t wanted = whole ? max_size + 1 : max_size;
  std::string contents;
  contents.reserve(
      std::min<uintmax_t>(static_cast<uintmax_t>(std::max<off_t>(info.st_size, 0)), wanted));
  char buffer[65536];
  while (contents.size() < wanted) {
    const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, wanted - contents.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return Status::Error(KindOfErrno(error),
                           QuotePath(path) + ": cannot read: " + ErrorText(error), path);
    }
    if (n == 0) break;
    contents.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  if (whole && contents.size() > max_size) return too_large();
  return contents;
}

// The calls WriteFileAtomically goes through; an empty member stands for the system's call.
FileWriteCalls& CurrentCalls() {
  static FileWriteCalls calls;
  return calls;
}

// Eight characters from 0-9 and a-z, different in every call.
std::string RandomPart() {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  unsigned char bytes[8];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No random bytes to be had: the clock and a counter still make a name unlikely to be taken,
    // and the exclusive create tries another one when it is.
    static unsigned counter = 0;
    uint64_t mix =
        static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) *
            0x9E3779B97F4A7C15ull +
        ++counter;
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = (mix >> 8) | (mix << 56);
    }
  }
  std::string text;
  for (unsigned char b : bytes) text += kDigits[b % 36];
  return text;
}

constexpr char kTemporaryMark[] = ".tmp-";

// The process of a temporary file of WriteFileAtomically's naming, from what follows "NAME.tmp-":
// "PID-RANDOM", or "PID" alone as earlier versions named them. Nothing for any other name.
std::optional<pid_t> TemporaryOwner(std::string_view rest) {
  const size_t digits = rest.find_first_not_of("0123456789");
  const std::string_view pid_text = rest.substr(0, digits);
  if (pid_text.empty() || pid_text.size() > 9 || pid_text[0] == '0') return std::nullopt;
  if (digits != std::string_view::npos) {
    const std::string_view random = rest.substr(digits);
    if (random.size() != 9 || random[0] != '-' ||
        random.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 1) !=
            std::string_view::npos) {
      return std::nullopt;
    }
  }
  pid_t pid = 0;
  for (char c : pid_text) pid = pid * 10 + (c - '0');
  return pid;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

}  // namespace

int OpenWithoutWaiting(int folder_fd, const char* name, int* error) {
  // O_NONBLOCK makes the open of a FIFO return at once; a regular file reads as it always does.
  const int fd = ::openat(folder_fd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) *error = errno;
  return fd;
}

int RegularFileError(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return errno;
  return S_ISREG(info.st_mode) ? 0 : kNotRegularFile;
}

int OpenRegularFile(int folder_fd, const char* name, int* error) {
  const int fd = OpenWithoutWaiting(folder_fd, name, error);
  if (fd < 0) return -1;
  if (const int refused = RegularFileError(fd); refused != 0) {
    ::close(fd);
    *error = refused;
    return -1;
  }
  return fd;
}

std::string OpenFailureMessage(const fs::path& path, int error) {
  if (error == ENOENT) return QuotePath(path) + ": file not found";
  if (error == kNotRegularFile) return QuotePath(path) + " is not a regular file";
  return QuotePath(path) + ": cannot open: " + ErrorText(error);
}

Status OpenFailure(const fs::path& path, int error) {
  const StatusKind kind =
      error == kNotRegularFile ? StatusKind::kNotRegularFile : KindOfErrno(error);
  return Status::Error(kind, OpenFailureMessage(path, error), path);
}

StatusOr<std::string> ReadWholeFile(const fs::path& path, size_t max_size) {
  return ReadRegularFile(path, max_size, true);
}

StatusOr<std::string> ReadFileStart(const fs::path& path, size_t max_size) {
  return ReadRegularFile(path, max_size, false);
}

FileWriteCalls SystemFileWriteCalls() {
  FileWriteCalls calls;
  calls.open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
  calls.write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
  calls.fsync = [](int fd) { return ::fsync(fd); };
  calls.rename = [](const char* from, const char* to) { return ::rename(from, to); };
  return calls;
}

FileWriteCalls SetFileWriteCalls(FileWriteCalls calls) {
  FileWriteCalls before = std::move(CurrentCalls());
  CurrentCalls() = std::move(calls);
  return before;
}

namespace {

// The calls in force: the test's where it replaced one, the system's otherwise. The system's are
// made relative to an open folder; a test's gets the whole path.
struct Calls {
  std::function<int(int dir, const char* name, const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int, const void*, size_t)> write;
  std::function<int(int)> fsync;
  std::function<int(int dir, const char* from, const char* to, const char* from_path,
                    const char* to_path)>
      rename;
};

Calls CallsInForce() {
  const FileWriteCalls& current = CurrentCalls();
  Calls calls;
  if (current.open) {
    calls.open = [open = current.open](int, const char*, const char* path, int flags, mode_t mode) {
      return open(path, flags, mode);
    };
  } else {
    calls.open = [](int dir, const char* name, const char*, int flags, mode_t mode) {
      return ::openat(dir, name, flags, mode);
    };
  }
  if (current.rename) {
    calls.rename = [rename = current.rename](int, const char*, const char*, const char* from_path,
                                             const char* to_path) {
      return rename(from_path, to_path);
    };
  } else {
    calls.rename = [](int dir, const char* from, const char* to, const char*, const char*) {
      return ::renameat(dir, from, dir, to);
    };
  }
  const FileWriteCalls system = SystemFileWriteCalls();
  calls.write = current.write ? current.write : system.write;
  calls.fsync = current.fsync ? current.fsync : system.fsync;
  return calls;
}

// The folder of `path` as it is written ("." for a bare name).
fs::path FolderOf(const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// Opens `folder` as the system finds it, links followed, for the writers given a whole path.
int OpenFolderAsFound(const fs::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The old entry `name` in `dir` (at `path`) may be replaced when it is missing, a regular file or
// a symlink (the rename replaces the link, never what it points to).
Status CheckReplaceable(int dir, const std::string& name, const fs::path& path) {
  struct stat old;
  if (::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(old.st_mode) &&
      !S_ISLNK(old.st_mode)) {
    return Status::Error(StatusKind::kNotRegularFile,
                         QuotePath(path) + " is " + KindOf(old.st_mode) +
                             ", not a regular file; it was not replaced",
                         path);
  }
  return Status();
}

Status NotWritten(const fs::path& path, const std::string& what, int error) {
  return Status::Error(
      KindOfErrno(error),
      QuotePath(path) + " was not " + what + ": " + ErrorText(error) + "; the file is as it was",
      path);
}

Status NoNewFile(const fs::path& path, const fs::path& folder, int error) {
  return Status::Error(KindOfErrno(error),
                       QuotePath(path) + " was not written: no new file can be made in " +
                           QuotePath(folder) + ": " + ErrorText(error) + "; the file is as it was",
                       path);
}

void RemoveStaleTemporariesIn(int dir, const std::string& name);

// A temporary file beside `name` in `dir` (the folder `folder`, the file `path`) with a fresh
// name, created here and nowhere else: O_EXCL with O_NOFOLLOW refuses any name that exists, a
// symlink planted under it included. The descriptor, or -1 with the failure in `status`; `temp`
// is the temporary file's name in `dir`. `clean`: first remove the stale temporary files of the
// same target. A file that replaces a regular file gets the old file's permission bits (so a file
// kept private stays private); it is readable by its owner alone until then. Any other gets 0644
// less the umask.
int CreateTemporary(int dir, const fs::path& folder, const std::string& name, const fs::path& path,
                    const Calls& calls, bool clean, std::string& temp, Status& status) {
  if (clean) RemoveStaleTemporariesIn(dir, name);
  struct stat old;
  const bool replaces =
      ::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
  const std::string stem = name + kTemporaryMark + std::to_string(::getpid()) + "-";
  int fd = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = stem + RandomPart();
    fd = calls.open(dir, temp.c_str(), (folder / temp).c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, replaces ? 0600 : 0644);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd >= 0 && replaces && ::fchmod(fd, old.st_mode & 0777) != 0) {
    const int error = errno;
    ::close(fd);
    ::unlinkat(dir, temp.c_str(), 0);
    status = NotWritten(path, "written", error);
    return -1;
  }
  if (fd < 0) status = NoNewFile(path, folder, errno);
  return fd;
}

// Writes all of `contents`; 0, or the errno of the failure (ENOSPC for a write of nothing).
int WriteAll(const Calls& calls, int fd, std::string_view contents) {
  const char* p = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    const ssize_t n = calls.write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

void RemoveStaleTemporariesIn(int dir, const std::string& name) {
  // A description of its own, so that reading the entries moves no offset `dir` shares.
  const int own = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return;
  DIR* entries = ::fdopendir(own);
  if (entries == nullptr) {
    ::close(own);
    return;
  }
  const std::string prefix = name + kTemporaryMark;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view entry_name = entry->d_name;
    const size_t mark = name.empty() ? entry_name.rfind(kTemporaryMark) : 0;
    if (name.empty() ? mark == std::string_view::npos || mark == 0
                     : !entry_name.starts_with(prefix)) {
      continue;
    }
    const size_t rest = name.empty() ? mark + std::strlen(kTemporaryMark) : prefix.size();
    const std::optional<pid_t> owner = TemporaryOwner(entry_name.substr(rest));
    if (!owner || ::kill(*owner, 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (::fstatat(own, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    ::unlinkat(own, entry->d_name, 0);
  }
  ::closedir(entries);
}

// WriteFileAtomicallyInPieces for the file `name` in the open folder `dir` (at `folder`); `path`
// names the file in messages.
Status WriteInFolder(
    int dir, const fs::path& folder, const std::string& name, const fs::path& path,
    const std::function<void(const std::function<bool(std::string_view)>& write)>& produce) {
  if (Status replaceable = CheckReplaceable(dir, name, path); !replaceable.ok()) {
    return replaceable;
  }
  const Calls calls = CallsInForce();
  std::string temp;
  Status created;
  const int fd = CreateTemporary(dir, folder, name, path, calls, /*clean=*/true, temp, created);
  if (fd < 0) return created;
  const auto abandon = [&](const std::string& what, int error) {
    ::close(fd);
    ::unlinkat(dir, temp.c_str(), 0);
    return NotWritten(path, what, error);
  };
  int write_error = 0;
  produce([&](std::string_view piece) {
    if (write_error == 0) write_error = WriteAll(calls, fd, piece);
    return write_error == 0;
  });
  if (write_error != 0) return abandon("written", write_error);
  if (calls.fsync(fd) != 0) return abandon("written", errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlinkat(dir, temp.c_str(), 0);
    return NotWritten(path, "written", error);
  }
  if (calls.rename(dir, temp.c_str(), name.c_str(), (folder / temp).c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(dir, temp.c_str(), 0);
    return NotWritten(path, "replaced", error);
  }
  return Status();
}

Status FolderFailure(const fs::path& folder, const fs::path& root, int parent, const char* name,
                     int error) {
  struct stat info;
  if (::fstatat(parent, name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISLNK(info.st_mode)) {
      return Status::Error(StatusKind::kNotRegularFile,
                           QuotePath(folder) +
                               " is a link, not a folder, and nothing is written through a link "
                               "inside " +
                               QuotePath(root) + "; replace it with a real folder",
                           folder);
    }
    if (!S_ISDIR(info.st_mode)) {
      return Status::Error(StatusKind::kNotRegularFile,
                           QuotePath(folder) + " is " +
                               (S_ISREG(info.st_mode) ? "a file" : KindOf(info.st_mode)) +
                               " where a folder belongs; nothing was written",
                           folder);
    }
  }
  if (error == ENOENT) {
    return Status::Error(StatusKind::kNotFound, QuotePath(folder) + ": folder not found", folder);
  }
  return Status::Error(KindOfErrno(error), QuotePath(folder) + ": cannot open: " + ErrorText(error),
                       folder);
}

}  // namespace

Folder::Folder(Folder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

StatusOr<Folder> Folder::Open(const fs::path& root, const fs::path& relative, bool create,
                              std::vector<fs::path>* made) {
  const fs::path root_path = root.empty() ? fs::path(".") : root;
  int fd = OpenFolderAsFound(root_path);
  if (fd < 0 && errno == ENOENT && create) {
    std::error_code ec;
    fs::create_directories(root_path, ec);
    fd = OpenFolderAsFound(root_path);
  }
  if (fd < 0) {
    const int error = errno;
    struct stat info;
    if (error == ENOTDIR && ::stat(root_path.c_str(), &info) == 0) {
      return Status::Error(StatusKind::kNotRegularFile,
                           QuotePath(root_path) + " is " +
                               (S_ISREG(info.st_mode) ? "a file" : KindOf(info.st_mode)) +
                               " where a folder belongs; nothing was written",
                           root_path);
    }
    if (error == ENOENT) {
      return Status::Error(StatusKind::kNotFound, QuotePath(root_path) + ": folder not found",
                           root_path);
    }
    return Status::Error(KindOfErrno(error),
                         QuotePath(root_path) + ": cannot open: " + ErrorText(error), root_path);
  }
  Folder folder;
  folder.fd_ = fd;
  folder.path_ = root_path;
  for (const fs::path& part : relative) {
    if (part.empty() || part == ".") continue;
    folder.path_ /= part;
    if (part == "..") {
      return Status::Error(
          StatusKind::kInvalidArgument,
          QuotePath(folder.path_) + " leaves " + QuotePath(root_path) + "; nothing was written",
          folder.path_);
    }
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int next = ::openat(folder.fd_, part.c_str(), flags);
    if (next < 0 && errno == ENOENT && create) {
      if (::mkdirat(folder.fd_, part.c_str(), 0777) == 0) {
        if (made) made->push_back(folder.path_);
      } else if (errno != EEXIST) {
        const int error = errno;
        return Status::Error(KindOfErrno(error),
                             QuotePath(folder.path_) + ": cannot create: " + ErrorText(error),
                             folder.path_);
      }
      next = ::openat(folder.fd_, part.c_str(), flags);
    }
    if (next < 0) return FolderFailure(folder.path_, root_path, folder.fd_, part.c_str(), errno);
    ::close(folder.fd_);
    folder.fd_ = next;
  }
  if (relative.empty() || relative == ".") folder.path_ = root;
  return folder;
}

// Removes the regular files "NAME.tmp-PID-RANDOM" (and "NAME.tmp-PID") in `folder` whose process
// no longer runs; of every NAME when `name` is empty. Anything else, and any file it cannot
// judge, is left alone.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& name) {
  const int dir = OpenFolderAsFound(folder);
  if (dir < 0) return;
  RemoveStaleTemporariesIn(dir, name);
  ::close(dir);
}

void RemoveStaleTemporaries(const Folder& folder, const std::string& name) {
  RemoveStaleTemporariesIn(folder.fd(), name);
}

int CreateTemporaryFile(const fs::path& path, std::string* temp, Status* status) {
  const fs::path folder = FolderOf(path);
  const std::string stem =
      path.filename().string() + kTemporaryMark + std::to_string(::getpid()) + "-";
  int fd = -1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    *temp = (folder / (stem + RandomPart())).string();
    fd = ::open(temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    *status = Status::Error(KindOfErrno(error),
                            QuotePath(path) + " was not written: no new file can be made in " +
                                QuotePath(folder) + ": " + ErrorText(error),
                            path);
  }
  return fd;
}

Status WriteFileAtomically(const fs::path& path, std::string_view contents) {
  return WriteFileAtomicallyInPieces(
      path, [contents](const std::function<bool(std::string_view)>& write) { write(contents); });
}

Status WriteFileAtomically(const Folder& folder, const std::string& name,
                           std::string_view contents) {
  return WriteInFolder(
      folder.fd(), folder.path(), name, folder.path() / name,
      [contents](const std::function<bool(std::string_view)>& write) { write(contents); });
}

Status WriteFileAtomicallyInPieces(
    const fs::path& path,
    const std::function<void(const std::function<bool(std::string_view)>& write)>& produce) {
  const fs::path folder = FolderOf(path);
  const int dir = OpenFolderAsFound(folder);
  if (dir < 0) return NoNewFile(path, folder, errno);
  const Status written = WriteInFolder(dir, folder, path.filename().string(), path, produce);
  ::close(dir);
  return written;
}

FileSet::~FileSet() {
  Discard();
  for (const auto& [path, fd] : folders_) ::close(fd);
}

int FileSet::FolderFd(const fs::path& path, int folder, int* error) {
  // A folder opened as found and one opened below a root are kept apart even at the same path.
  const std::string key = (folder < 0 ? "found:" : "open:") + path.string();
  for (const auto& [open_path, fd] : folders_) {
    if (open_path == key) return fd;
  }
  const int fd = folder < 0 ? OpenFolderAsFound(path) : ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  folders_.emplace_back(key, fd);
  // The stale temporary files of a folder are looked for once per set, not once per file.
  RemoveStaleTemporariesIn(fd, "");
  return fd;
}

Status FileSet::Add(const std::filesystem::path& path, std::string_view contents) {
  const fs::path folder = FolderOf(path);
  int error = 0;
  const int dir = FolderFd(folder, -1, &error);
  if (dir < 0) return NoNewFile(path, folder, error);
  return AddIn(dir, folder, path.filename().string(), path, contents);
}

Status FileSet::Add(const Folder& folder, const std::string& name, std::string_view contents) {
  int error = 0;
  const int dir = FolderFd(folder.path(), folder.fd(), &error);
  if (dir < 0) return NoNewFile(folder.path() / name, folder.path(), error);
  return AddIn(dir, folder.path(), name, folder.path() / name, contents);
}

Status FileSet::AddIn(int dir, const fs::path& folder, const std::string& name,
                      const fs::path& path, std::string_view contents) {
  if (Status replaceable = CheckReplaceable(dir, name, path); !replaceable.ok()) {
    return replaceable;
  }
  const Calls calls = CallsInForce();
  std::string temp;
  Status created;
  const int fd = CreateTemporary(dir, folder, name, path, calls, /*clean=*/false, temp, created);
  if (fd < 0) return created;
  staged_.emplace_back(folder / temp, path);
  staged_in_.push_back(dir);
  const int write_error = WriteAll(calls, fd, contents);
  const int close_error = ::close(fd) != 0 ? errno : 0;
  if (write_error != 0 || close_error != 0) {
    return NotWritten(path, "written", write_error != 0 ? write_error : close_error);
  }
  return Status();
}

Status FileSet::Flush() {
  if (staged_.empty()) return Status();
  const Calls calls = CallsInForce();
  // One flush of the file system holding the set instead of one per file; where that is not
  // possible, each file is flushed on its own.
  if (::syncfs(staged_in_.front()) == 0) return Status();
  for (size_t i = 0; i < staged_.size(); ++i) {
    const auto& [temp, path] = staged_[i];
    const int fd =
        ::openat(staged_in_[i], temp.filename().c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || calls.fsync(fd) != 0) {
      const int error = errno;
      if (fd >= 0) ::close(fd);
      return NotWritten(path, "written", error);
    }
    ::close(fd);
  }
  return Status();
}

Status FileSet::Commit() {
  if (staged_.empty()) return Status();
  if (Status flushed = Flush(); !flushed.ok()) return flushed;
  const Calls calls = CallsInForce();
  for (size_t i = 0; i < staged_.size(); ++i) {
    const auto& [temp, path] = staged_[i];
    if (calls.rename(staged_in_[i], temp.filename().c_str(), path.filename().c_str(), temp.c_str(),
                     path.c_str()) != 0) {
      // The message is made before the files renamed so far leave the list: erasing them moves
      // the elements `temp` and `path` refer to.
      const Status failed = NotWritten(path, "replaced", errno);
      staged_.erase(staged_.begin(), staged_.begin() + static_cast<std::ptrdiff_t>(i));
      staged_in_.erase(staged_in_.begin(), staged_in_.begin() + static_cast<std::ptrdiff_t>(i));
      return failed;
    }
  }
  Release();
  return Status();
}

void FileSet::Discard() {
  for (size_t i = 0; i < staged_.size(); ++i) {
    ::unlinkat(staged_in_[i], staged_[i].first.filename().c_str(), 0);
  }
  Release();
}

}  // namespace korvane
