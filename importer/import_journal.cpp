#include "importer/import_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

// Whether `relative` stays inside the folder: not absolute, no "." or ".." part.
bool InsideFolder(const std::string& relative) {
  const fs::path path(relative);
  if (relative.empty() || path.is_absolute()) return false;
  for (const fs::path& part : path) {
    if (part.empty() || part == "." || part == "..") return false;
  }
  return true;
}

// Whether every folder on the way to `relative` in `dir` is a folder and no link.
bool ReachedThroughFolders(const fs::path& dir, const std::string& relative) {
  fs::path reached = dir;
  const fs::path path(relative);
  for (auto part = path.begin(); part != path.end(); ++part) {
    if (std::next(part) == path.end()) break;
    reached /= *part;
    struct stat info;
    if (::lstat(reached.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  }
  return true;
}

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

// Writes the copy `step` from the staging file `staging` over its file, which keeps its inode
// (and so its links and mode).
Status TakeCopy(const fs::path& dir, int staging, const JournalStep& step, std::string& bytes) {
  const fs::path path = dir / step.to;
  bytes.resize(step.size);
  if (const int error = ReadAllAt(staging, bytes.data(), bytes.size(), step.offset); error != 0) {
    return StepFailed(path, "its new bytes cannot be read: " + ErrorText(error));
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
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
    } else if (f[0] == "staging" && f.size() == 2 && InsideFolder(f[1])) {
      journal.staging = f[1];
      continue;
    } else if (f[0] == "rename" && f.size() == 3 && InsideFolder(f[1]) && InsideFolder(f[2])) {
      step = {JournalStep::Kind::kRename, f[1], f[2]};
    } else if (f[0] == "copy" && f.size() == 4 && InsideFolder(f[3]) &&
               f[1].find_first_not_of("0123456789") == std::string::npos &&
               f[2].find_first_not_of("0123456789") == std::string::npos && !f[1].empty() &&
               !f[2].empty() && f[1].size() < 16 && f[2].size() < 16 && !journal.staging.empty()) {
      step.kind = JournalStep::Kind::kCopy;
      step.offset = std::stoull(f[1]);
      step.size = std::stoull(f[2]);
      step.to = f[3];
    } else if (f[0] == "remove" && f.size() == 2 && InsideFolder(f[1])) {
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
  int staging = -1;
  if (!journal.staging.empty()) {
    staging = ::open((dir / journal.staging).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
    if (!ReachedThroughFolders(dir, step.to)) {
      return StepFailed(to, "a folder on its way is missing or a link");
    }
    switch (step.kind) {
      case JournalStep::Kind::kRename: {
        const fs::path from = dir / step.from;
        struct stat info;
        if (::lstat(from.c_str(), &info) != 0) break;  // renamed before the interruption
        if (!S_ISREG(info.st_mode)) return StepFailed(to, QuotePath(from) + " is not a file");
        if (::rename(from.c_str(), to.c_str()) != 0) return StepFailed(to, ErrorText(errno));
        break;
      }
      case JournalStep::Kind::kCopy: {
        if (staging < 0) {
          return StepFailed(to, "the file holding its new bytes, " +
                                    QuotePath(dir / journal.staging) + ", is missing");
        }
        if (Status st = TakeCopy(dir, staging, step, bytes); !st.ok()) return st;
        break;
      }
      case JournalStep::Kind::kRemove: {
        struct stat info;
        if (::lstat(to.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::unlink(to.c_str()) == 0 &&
            removed) {
          ++*removed;
        }
        break;
      }
    }
  }
  if (stop_after >= 0 && taken == stop_after) return Status();
  // Every step is on the disk before the journal goes.
  const int folder = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::syncfs(folder);
    ::close(folder);
  }
  if (!journal.staging.empty()) ::unlink((dir / journal.staging).c_str());
  const fs::path journal_path = dir / formats::kImportJournalFile;
  if (::unlink(journal_path.c_str()) != 0 && errno != ENOENT) {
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
  RemoveStaleTemporaries(dir, "");
  for (const char* letter : {"d", "w", "m"}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      RemoveStaleTemporaries(dir / letter / std::string(1, digit), "");
    }
  }
  return Status();
}

}  // namespace korvane
