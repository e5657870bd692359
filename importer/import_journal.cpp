#include "importer/import_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <system_error>

#include "base/file_io.h"
#include "base/message_text.h"
#include "base/positional_io.h"
#include "data/formats.h"
#include "data/series_lock.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The most a journal can hold: a line for every file of the largest import, some 40,000 files.
constexpr size_t kMaxJournalSize = size_t{64} << 20;

constexpr std::string_view kJournalTitle = "# Korvane import journal.";

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// The folders of a journal's files, each opened below the data directory once, never through a
// link (a journal is text anyone can edit, and a folder of the data directory may have been
// replaced by a link since the import staged its files).
class JournalFolders {
 public:
  explicit JournalFolders(const fs::path& dir) : dir_(dir) {}

  // The open folder of `relative`, or nullptr with the failure, naming the folder, in `*status`.
  const Folder* Of(const std::string& relative, Status* status) {
    const std::string folder = fs::path(relative).parent_path().string();
    auto found = open_.find(folder);
    if (found == open_.end()) {
      auto opened = Folder::Open(dir_, folder, /*create=*/false);
      if (!opened.ok()) {
        *status = opened.status();
        return nullptr;
      }
      found = open_.emplace(folder, std::move(*opened)).first;
    }
    return &found->second;
  }

 private:
  fs::path dir_;
  std::map<std::string, Folder> open_;
};

std::string NameOf(const std::string& relative) { return fs::path(relative).filename().string(); }

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

Status StepFailed(const fs::path& path, const std::string& why) {
  return Status::Error(StatusKind::kInterrupted,
                       QuotePath(path) + " was not put into place: " + why +
                           "; the import is unfinished, run it again to finish it",
                       path);
}

// Writes the copy `step` from the staging file `staging` over its file, `name` in `folder`, which
// keeps its inode (and so its links and mode).
Status TakeCopy(const Folder& folder, const std::string& name, int staging, const JournalStep& step,
                std::string& bytes) {
  const fs::path path = folder.path() / name;
  bytes.resize(step.size);
  if (const int error = ReadAllAt(staging, bytes.data(), bytes.size(), step.offset); error != 0) {
    return StepFailed(path, "its new bytes cannot be read: " + ErrorText(error));
  }
  const int fd = ::openat(folder.fd(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return StepFailed(path, ErrorText(errno));
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<uint64_t>(info.st_size) != step.size) {
    ::close(fd);
    return StepFailed(path, "it changed while the import ran");
  }
  int error = WriteAllAt(fd, bytes.data(), bytes.size(), 0);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return StepFailed(path, ErrorText(error));
  return Status();
}

}  // namespace

bool IsPlainRelative(const std::string& relative) {
  const fs::path path(relative);
  if (relative.empty() || path.is_absolute()) return false;
  for (const fs::path& part : path) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

bool IsFileBelow(const fs::path& dir, const std::string& relative) {
  if (!IsPlainRelative(relative)) return false;
  const fs::path path(relative);
  auto folder = Folder::Open(dir, path.parent_path(), /*create=*/false);
  struct stat info;
  return folder.ok() &&
         ::fstatat(folder->fd(), path.filename().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(info.st_mode);
}

std::string JournalText(const ImportJournal& journal) {
  std::string text(kJournalTitle);
  text += " The files of an import being put into place; the next import finishes them.\n";
  if (!journal.staging.empty()) text += "staging\t" + journal.staging + "\n";
  for (const JournalStep& step : journal.steps) {
    switch (step.kind) {
      case JournalStep::Kind::kRename:
        text += "rename\t" + step.from + "\t" + step.to + "\n";
        break;
      case JournalStep::Kind::kCopy:
        text += "copy\t" + std::to_string(step.offset) + "\t" + std::to_string(step.size) + "\t" +
                step.to + "\n";
        break;
      case JournalStep::Kind::kRemove:
        text += "remove\t" + step.to + "\n";
        break;
    }
  }
  text += "end\n";
  return text;
}

StatusOr<ImportJournal> ParseJournal(const std::string& text, const fs::path& path) {
  auto bad = [&path](size_t line, const std::string& why) {
    return Status::Error(StatusKind::kBadContent,
                         QuotePath(path) + " line " + std::to_string(line) + ": " + why +
                             "; the journal of an unfinished import cannot be read, import "
                             "afresh without --update",
                         path);
  };
  ImportJournal journal;
  size_t start = 0, number = 0;
  bool ended = false;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    ++number;
    if (number == 1) {
      if (!line.starts_with(kJournalTitle)) return bad(number, "not an import journal");
      continue;
    }
    if (ended) return bad(number, "text after its end");
    const std::vector<std::string> f = SplitTabs(line);
    JournalStep step;
    if (f[0] == "end" && f.size() == 1) {
      ended = true;
      continue;
    } else if (f[0] == "staging" && f.size() == 2 && IsPlainRelative(f[1])) {
      journal.staging = f[1];
      continue;
    } else if (f[0] == "rename" && f.size() == 3 && IsPlainRelative(f[1]) &&
               IsPlainRelative(f[2])) {
      step = {JournalStep::Kind::kRename, f[1], f[2]};
    } else if (f[0] == "copy" && f.size() == 4 && IsPlainRelative(f[3]) &&
               f[1].find_first_not_of("0123456789") == std::string::npos &&
               f[2].find_first_not_of("0123456789") == std::string::npos && !f[1].empty() &&
               !f[2].empty() && f[1].size() < 16 && f[2].size() < 16 && !journal.staging.empty()) {
      step.kind = JournalStep::Kind::kCopy;
      step.offset = std::stoull(f[1]);
      step.size = std::stoull(f[2]);
      step.to = f[3];
    } else if (f[0] == "remove" && f.size() == 2 && IsPlainRelative(f[1])) {
      step = {JournalStep::Kind::kRemove, "", f[1]};
    } else {
      return bad(number, "a step it does not know");
    }
    journal.steps.push_back(std::move(step));
  }
  // A journal is written whole or not at all; one without its end was not written by an import.
  if (!ended) return bad(number, "it has no end");
  return journal;
}

Status WriteJournal(const fs::path& dir, const ImportJournal& journal) {
  if (Status st = WriteFileAtomically(dir / formats::kImportJournalFile, JournalText(journal));
      !st.ok()) {
    return st;
  }
  // The journal's name is on the disk before the first step.
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return Status();
}

Status TakeJournal(const fs::path& dir, const ImportJournal& journal, int* removed,
                   int stop_after) {
  JournalFolders folders(dir);
  Status opened;
  const Folder* root = folders.Of(formats::kImportJournalFile, &opened);
  if (root == nullptr) return opened;
  int staging = -1;
  if (!journal.staging.empty()) {
    if (const Folder* folder = folders.Of(journal.staging, &opened)) {
      staging = ::openat(folder->fd(), NameOf(journal.staging).c_str(),
                         O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{staging};
  std::string bytes;
  int taken = 0;
  for (const JournalStep& step : journal.steps) {
    if (stop_after >= 0 && taken == stop_after) return Status();
    ++taken;
    const fs::path to = dir / step.to;
    const Folder* to_folder = folders.Of(step.to, &opened);
    if (to_folder == nullptr) return StepFailed(to, opened.message());
    const std::string to_name = NameOf(step.to);
    switch (step.kind) {
      case JournalStep::Kind::kRename: {
        const fs::path from = dir / step.from;
        const Folder* from_folder = folders.Of(step.from, &opened);
        if (from_folder == nullptr) return StepFailed(to, opened.message());
        const std::string from_name = NameOf(step.from);
        struct stat info;
        if (::fstatat(from_folder->fd(), from_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
          break;  // renamed before the interruption
        }
        if (!S_ISREG(info.st_mode)) return StepFailed(to, QuotePath(from) + " is not a file");
        if (::renameat(from_folder->fd(), from_name.c_str(), to_folder->fd(), to_name.c_str()) !=
            0) {
          return StepFailed(to, ErrorText(errno));
        }
        break;
      }
      case JournalStep::Kind::kCopy: {
        if (staging < 0) {
          return StepFailed(to, "the file holding its new bytes, " +
                                    QuotePath(dir / journal.staging) + ", is missing");
        }
        if (Status st = TakeCopy(*to_folder, to_name, staging, step, bytes); !st.ok()) return st;
        break;
      }
      case JournalStep::Kind::kRemove: {
        struct stat info;
        if (::fstatat(to_folder->fd(), to_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && ::unlinkat(to_folder->fd(), to_name.c_str(), 0) == 0 &&
            removed) {
          ++*removed;
        }
        break;
      }
    }
  }
  if (stop_after >= 0 && taken == stop_after) return Status();
  // Every step is on the disk before the journal goes.
  ::syncfs(root->fd());
  if (!journal.staging.empty()) {
    if (const Folder* folder = folders.Of(journal.staging, &opened)) {
      ::unlinkat(folder->fd(), NameOf(journal.staging).c_str(), 0);
    }
  }
  const fs::path journal_path = dir / formats::kImportJournalFile;
  if (::unlinkat(root->fd(), formats::kImportJournalFile, 0) != 0 && errno != ENOENT) {
    return StepFailed(journal_path, "it cannot be removed: " + ErrorText(errno));
  }
  return Status();
}

Status FinishInterruptedImport(const fs::path& dir, const std::function<void()>& waiting) {
  const fs::path journal_path = dir / formats::kImportJournalFile;
  struct stat info;
  if (::lstat(journal_path.c_str(), &info) == 0) {
    auto text = ReadWholeFile(journal_path, kMaxJournalSize);
    if (!text.ok()) return text.status();
    auto journal = ParseJournal(*text, journal_path);
    if (!journal.ok()) return journal.status();
    const SeriesLock readers_out = SeriesLock::Take(dir, SeriesLock::Mode::kCommit, waiting);
    if (Status st = TakeJournal(dir, *journal); !st.ok()) return st;
  }
  // A series folder that is a link is not swept (nothing is removed through a link); the import
  // that follows refuses it with a message.
  for (const std::string folder : {"", "d", "w", "m"}) {
    for (char digit = '0'; digit <= (folder.empty() ? '0' : '9'); ++digit) {
      const fs::path relative =
          folder.empty() ? fs::path() : fs::path(folder) / std::string(1, digit);
      if (auto open = Folder::Open(dir, relative, /*create=*/false); open.ok()) {
        RemoveStaleTemporaries(*open, "");
      }
    }
  }
  return Status();
}

}  // namespace korvane
