#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace korvane::testing {

// A fresh directory under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to `path`, creating its folders.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// Reads a whole file; empty when it does not exist.
std::string ReadFile(const std::filesystem::path& path);
// Every regular file below `root`, as "/"-separated relative paths, sorted.
std::string ListFiles(const std::filesystem::path& root);
// The same files with their bytes, by relative path (a link to a folder is not entered).
std::map<std::string, std::string> FilesWithBytes(const std::filesystem::path& root);

}  // namespace korvane::testing
