#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "base/status.h"
#include "importer/stage_files.h"

namespace korvane {

// The one place where an import writes its data directory. Files are staged as the stages make
// them (so no more than one code's files are held in memory) and put into place together by
// Commit; until then the directory's files are as they were, and Discard (or the object going
// away uncommitted) removes what was staged and the folders made for it.
//
// A new file is written to a temporary file beside it and renamed into place. A file that
// replaces one of an earlier import of the same size (a series file, an INDEX file, a calendar)
// is staged in one nameless file and written over the old file's bytes at commit: replacing
// thousands of files by renames makes the file system free the old files' blocks one by one,
// which on some disks costs milliseconds a file and made adding a day slower than importing
// everything. The staged bytes are flushed to the disk and the steps that put them into place
// recorded in a journal before the first of them is taken (import_journal.h), so that a kill
// leaves the folder as it was or with a journal the next import finishes.
class ImportCommit {
 public:
  ImportCommit(std::filesystem::path data_dir, bool earlier_import);
  ~ImportCommit();
  ImportCommit(const ImportCommit&) = delete;
  ImportCommit& operator=(const ImportCommit&) = delete;

  // Creates the data directory (when missing) and its series folders d, w, m with 0 to 9.
  Status Open();
  // Stages `file`. Over an earlier import, a file whose bytes stay the same is left alone;
  // `old` gives the old bytes when the caller has read them already (nothing: no such file).
  Status Stage(const StagedFile& file, const std::optional<std::string>* old = nullptr);
  // Marks a file of the earlier import that stays as it is.
  void Keep(const std::string& relative);
  // Puts the staged files into place: the files and the manifest of `facts` are flushed to the
  // disk; then, holding the directory's series lock exclusive (readers finish first and wait
  // meanwhile), the journal of the steps is written and the steps taken, the manifest's rename last
  // but the removals; the journal goes once they are all on the disk. Nothing is written when no
  // file changed and the manifest is the same as `old_manifest`. The manifest lists as the import's
  // files those staged, unchanged or kept, and when adding to the earlier import (`replace` false)
  // the earlier import's own files (`earlier_files`) that are still there. With `replace`, the
  // earlier import's own files that this one neither wrote nor kept are removed at the end; nothing
  // else is, and never a file of `sources` or one inside a source folder, nor a path through a
  // link. A failure after the journal was written leaves it for the next import (the message says
  // so).
  Status Commit(ManifestFacts facts, const std::string& old_manifest,
                const std::set<std::string>& earlier_files, bool replace,
                const std::vector<std::filesystem::path>& sources);
  // Removes what was staged, and the folders made (the directory too, when it was made).
  void Discard();

  // Called once when the commit waits more than a moment for readers of the directory to end
  // (the commit holds the directory's series lock, data/series_lock.h, exclusive).
  void SetWaiting(std::function<void()> waiting) { waiting_ = std::move(waiting); }

  // Tests only: the commit stops after `steps` steps of its journal, as a kill would.
  void StopAfterSteps(int steps) { stop_after_ = steps; }

  int written() const { return written_; }
  int unchanged() const { return unchanged_; }
  int removed() const { return removed_; }

 private:
  // A file written over in place at commit: its bytes lie in the staging file.
  struct InPlace {
    std::filesystem::path path;
    uint64_t offset = 0;
    size_t size = 0;
  };
  Status StageInPlace(const std::filesystem::path& path, const std::string& bytes);
  // The open folder of the file `relative` (opened once, below the data directory).
  StatusOr<const Folder*> FolderOf(const std::string& relative);
  std::vector<std::string> StaleFiles(const std::set<std::string>& earlier_files,
                                      const std::vector<std::filesystem::path>& sources) const;

  std::filesystem::path dir_;
  bool earlier_import_;
  bool dir_existed_ = true;  // until Open finds otherwise
  bool committed_ = false;
  std::vector<std::filesystem::path> created_folders_;
  std::map<std::string, Folder> folders_;  // open, by their path in the data directory
  FileSet files_;
  int staging_fd_ = -1;
  std::string staging_path_;  // the staging file's path while this import owns it
  uint64_t staging_end_ = 0;
  std::vector<InPlace> in_place_;
  std::set<std::string> kept_;  // relative paths written, unchanged or kept
  int written_ = 0, unchanged_ = 0, removed_ = 0;
  int stop_after_ = -1;
  std::function<void()> waiting_;
};

}  // namespace korvane
