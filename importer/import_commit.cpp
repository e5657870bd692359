#include "importer/import_commit.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/message_text.h"
#include "base/positional_io.h"
#include "data/formats.h"
#include "data/series_lock.h"
#include "importer/import_journal.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The most the import reads of a file it writes over, to compare.
constexpr size_t kMaxWrittenFileSize = size_t{16} << 20;

std::string ErrorText(int error) {
  return std::error_code(error, std::generic_category()).message();
}

// Whether the regular file at `path` can be written over in place: not a link of any kind, and
// as long as the new bytes, so that no block is freed or added.
bool WritableInPlace(const fs::path& path, size_t size) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
         static_cast<uint64_t>(info.st_size) == size;
}

// Whether `relative` names a regular file inside `dir` reached through folders alone: no "..", no
// absolute path, no link on the way (a manifest is text anyone can edit).
bool IsOwnFile(const fs::path& dir, const std::string& relative) {
  const fs::path path(relative);
  if (relative.empty() || path.is_absolute()) return false;
  fs::path reached = dir;
  for (const fs::path& part : path) {
    if (part.empty() || part == "." || part == "..") return false;
    reached /= part;
    struct stat info;
    if (::lstat(reached.c_str(), &info) != 0) return false;
    const bool last = reached == dir / path;
    if (last ? !S_ISREG(info.st_mode) : !S_ISDIR(info.st_mode)) return false;
  }
  return true;
}

}  // namespace

ImportCommit::ImportCommit(fs::path data_dir, bool earlier_import)
    : dir_(std::move(data_dir)), earlier_import_(earlier_import) {}

ImportCommit::~ImportCommit() {
  if (!committed_) Discard();
  if (staging_fd_ >= 0) ::close(staging_fd_);
}

Status ImportCommit::Open() {
  std::error_code ec;
  dir_existed_ = fs::exists(dir_, ec);
  for (const char* letter : {"d", "w", "m"}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      const fs::path folder = dir_ / letter / std::string(1, digit);
      if (fs::exists(folder, ec)) continue;
      for (fs::path p = folder; p != dir_ && !fs::exists(p, ec); p = p.parent_path()) {
        created_folders_.push_back(p);
      }
      fs::create_directories(folder, ec);
      if (ec) {
        return Status::Error(KindOfErrno(ec.value()),
                             QuotePath(folder) + ": cannot create: " + ec.message(), folder);
      }
    }
  }
  return Status();
}

Status ImportCommit::StageInPlace(const fs::path& path, const std::string& bytes) {
  auto not_written = [&path](int error, const std::string& why) {
    return Status::Error(KindOfErrno(error),
                         QuotePath(path) + " was not written: " + why + "; the folder is as it was",
                         path);
  };
  if (staging_fd_ < 0) {
    // A named file, which the journal names: the next import reads the bytes from it when this
    // one is killed after the journal was written.
    Status created;
    staging_fd_ = CreateTemporaryFile(dir_ / "import-staging", &staging_path_, &created);
    if (staging_fd_ < 0) return created;
  }
  if (const int error = WriteAllAt(staging_fd_, bytes.data(), bytes.size(), staging_end_);
      error != 0) {
    return not_written(error, ErrorText(error));
  }
  in_place_.push_back({path, staging_end_, bytes.size()});
  staging_end_ += bytes.size();
  return Status();
}

Status ImportCommit::Stage(const StagedFile& file, const std::optional<std::string>* old) {
  const fs::path path = dir_ / file.relative;
  kept_.insert(file.relative);
  if (earlier_import_) {
    std::optional<std::string> read;
    if (!old) {
      if (auto bytes = ReadWholeFile(path, kMaxWrittenFileSize); bytes.ok()) {
        read = std::move(*bytes);
      }
      old = &read;
    }
    if (*old && **old == file.bytes) {
      ++unchanged_;
      return Status();
    }
    if (*old && WritableInPlace(path, file.bytes.size())) {
      ++written_;
      return StageInPlace(path, file.bytes);
    }
  }
  ++written_;
  return files_.Add(path, file.bytes);
}

void ImportCommit::Keep(const std::string& relative) { kept_.insert(relative); }

Status ImportCommit::Commit(ManifestFacts facts, const std::string& old_manifest,
                            const std::set<std::string>& earlier_files, bool replace,
                            const std::vector<fs::path>& sources) {
  const fs::path manifest_path = dir_ / kImportManifestFile;
  facts.files = kept_;
  if (!replace) {
    for (const std::string& relative : earlier_files) {
      if (IsOwnFile(dir_, relative)) facts.files.insert(relative);
    }
  }
  const std::string manifest = ManifestText(facts);
  if (files_.size() == 0 && in_place_.empty() && old_manifest == manifest) {
    committed_ = true;
    return Status();
  }
  if (Status st = files_.Add(manifest_path, manifest); !st.ok()) return st;
  if (Status st = files_.Flush(); !st.ok()) return st;
  if (staging_fd_ >= 0 && ::fsync(staging_fd_) != 0) {
    const int error = errno;
    return Status::Error(KindOfErrno(error),
                         QuotePath(staging_path_) + " was not written: " + ErrorText(error) +
                             "; the folder is as it was",
                         fs::path(staging_path_));
  }
  ImportJournal journal;
  auto inside = [this](const fs::path& path) { return path.lexically_relative(dir_).string(); };
  if (staging_fd_ >= 0) journal.staging = inside(staging_path_);
  for (const InPlace& file : in_place_) {
    JournalStep step;
    step.kind = JournalStep::Kind::kCopy;
    step.offset = file.offset;
    step.size = file.size;
    step.to = inside(file.path);
    journal.steps.push_back(std::move(step));
  }
  for (const auto& [temp, path] : files_.staged()) {
    journal.steps.push_back({JournalStep::Kind::kRename, inside(temp), inside(path)});
  }
  if (replace) {
    for (std::string& relative : StaleFiles(earlier_files, sources)) {
      journal.steps.push_back({JournalStep::Kind::kRemove, "", std::move(relative)});
    }
  }
  // No reader is reading from the journal's first byte to its removal.
  const SeriesLock readers_out = SeriesLock::Take(dir_, SeriesLock::Mode::kCommit, waiting_);
  if (Status st = WriteJournal(dir_, journal); !st.ok()) return st;
  // From here on the staged files are the journal's: a failure leaves them for the next import.
  files_.Release();
  staging_path_.clear();
  committed_ = true;
  if (Status st = TakeJournal(dir_, journal, &removed_, stop_after_); !st.ok()) return st;
  if (stop_after_ >= 0 && static_cast<size_t>(stop_after_) <= journal.steps.size()) {
    return Status::Error(StatusKind::kInterrupted,
                         "stopped after " + std::to_string(stop_after_) + " steps", dir_);
  }
  return Status();
}

// Writing over an earlier import: its own files that the new one does not hold go; a source of
// this import stays even when the earlier one listed it.
std::vector<std::string> ImportCommit::StaleFiles(const std::set<std::string>& earlier_files,
                                                  const std::vector<fs::path>& sources) const {
  std::set<std::pair<dev_t, ino_t>> source_ids;
  for (const fs::path& source : sources) {
    struct stat info;
    if (::stat(source.c_str(), &info) == 0) source_ids.insert({info.st_dev, info.st_ino});
  }
  auto is_source = [&source_ids](const fs::path& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && source_ids.count({info.st_dev, info.st_ino}) > 0;
  };
  std::vector<std::string> stale;
  for (const std::string& relative : earlier_files) {
    if (kept_.count(relative) || !IsOwnFile(dir_, relative)) continue;
    bool inside_source = false;
    for (fs::path p = dir_ / relative; !inside_source && p != dir_ && p.has_relative_path();
         p = p.parent_path()) {
      inside_source = is_source(p);
    }
    if (!inside_source) stale.push_back(relative);
  }
  return stale;
}

void ImportCommit::Discard() {
  files_.Discard();
  in_place_.clear();
  if (!staging_path_.empty()) ::unlink(staging_path_.c_str());
  staging_path_.clear();
  std::error_code ec;
  // The longest paths first: a folder goes once the folders made in it have gone.
  std::sort(
      created_folders_.begin(), created_folders_.end(),
      [](const fs::path& a, const fs::path& b) { return a.native().size() > b.native().size(); });
  for (const fs::path& folder : created_folders_) fs::remove(folder, ec);
  created_folders_.clear();
  if (!dir_existed_ && !committed_) fs::remove_all(dir_, ec);
}

}  // namespace korvane
