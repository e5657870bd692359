#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"

namespace korvane {

// Reads a whole file. A missing file is an error whose message names it.
StatusOr<std::string> ReadWholeFile(const std::filesystem::path& path);

// Writes a file through a temporary file in the same folder renamed over the old one, so that an
// interrupted write never leaves a half-written file.
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);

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
  // Flushes every temporary file to the disk, then renames each over its final path. A failed
  // rename stops the commit with the files renamed before it in place.
  Status Commit();
  // Removes the temporary files written so far.
  void Discard();

  size_t size() const { return staged_.size(); }

 private:
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> staged_;  // temp, final
};

}  // namespace korvane
