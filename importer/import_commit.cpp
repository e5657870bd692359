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

// Whether the regular file `name` in `folder` can be written over in place: not a link of any
// kind, and as long as the new bytes, so that no block is freed or added.
bool WritableInPlace(const Folder& folder, const std::string& name, size_t size) {
  struct stat info;
  return ::fstatat(folder.fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(info.st_mode) && info.st_nlink == 1 && static_cast<uint64_t>(info.st_size) == size;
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
  // The data directory may be reached through links; its folders never are, so that a folder
  // replaced by a link cannot lead the import's files elsewhere.
  for (const char* letter : {"", "d", "w", "m"}) {
    for (char digit = '0'; digit <= (*letter ? '9' : '0'); ++digit) {
      const std::string relative = *letter ? std::string(letter) + "/" + digit : "";
      auto folder = Folder::Open(dir_, relative, /*create=*/true, &created_folders_);
      if (!folder.ok()) return folder.status();
      folders_.emplace(relative, std::move(*folder));
    }
  }
  return Status();
}

StatusOr<const Folder*> ImportCommit::FolderOf(const std::string& relative) {
  const std::string folder = fs::path(relative).parent_path().string();
  auto found = folders_.find(folder);
  if (found == folders_.end()) {
    auto opened = Folder::Open(dir_, folder, /*create=*/false);
    if (!opened.ok()) return opened.status();
    found = folders_.emplace(folder, std::move(*opened)).first;
  }
  return &found->second;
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
  auto folder = FolderOf(file.relative);
  if (!folder.ok()) return folder.status();
  const std::string name = path.filename().string();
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
    if (*old && WritableInPlace(**folder, name, file.bytes.size())) {
      ++written_;
      return StageInPlace(path, file.bytes);
    }
  }
  ++written_;
  return files_.Add(**folder, name, file.bytes);
}

void ImportCommit::Keep(const std::string& relative) { kept_.insert(relative); }

Status ImportCommit::Commit(ManifestFacts facts, const std::string& old_manifest,
                            const std::set<std::string>& earlier_files, bool replace,
                            const std::vector<fs::path>& sources) {
  facts.files = kept_;
  if (!replace) {
    for (const std::string& relative : earlier_files) {
      if (IsFileBelow(dir_, relative)) facts.files.insert(relative);
    }
  }
  const std::string manifest = ManifestText(facts);
  if (files_.size() == 0 && in_place_.empty() && old_manifest == manifest) {
    committed_ = true;
    return Status();
  }
  auto root = FolderOf(kImportManifestFile);
  if (!root.ok()) return root.status();
  if (Status st = files_.Add(**root, kImportManifestFile, manifest); !st.ok()) return st;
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
    if (kept_.count(relative) || !IsFileBelow(dir_, relative)) continue;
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
