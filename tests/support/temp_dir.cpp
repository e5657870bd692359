/*
 * TempDir creates a uniquely named folder with mkdtemp and removes it recursively when destroyed.
 * The free helpers write, read and list files below such a folder so tests can compare whole
 * output trees. FilesWithBytes reuses the sorted listing from ListFiles and reads each listed
 * file.
 */
#include "tests/support/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace korvane::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place, so afterwards pattern holds the created
  // path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  // Binary mode keeps CR LF and byte-order-mark bytes unchanged; trunc replaces an existing file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

std::string ListFiles(const std::filesystem::path& root) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    // Only regular files are listed, as paths relative to root.
    if (entry.is_regular_file()) names.push_back(entry.path().lexically_relative(root).string());
  }
  // Sorting makes the listing independent of directory iteration order.
  std::sort(names.begin(), names.end());
  std::string list;
  for (const auto& name : names) list += name + "\n";
  return list;
}

std::map<std::string, std::string> FilesWithBytes(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  std::istringstream names(ListFiles(root));
  // Each line of the listing is one relative path, read back from disk under root.
  for (std::string name; std::getline(names, name);) files[name] = ReadFile(root / name);
  return files;
}

}  // namespace korvane::testing
