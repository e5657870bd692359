#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "base/file_io.h"

namespace korvane {

// The data directory of the market-data package. Names below it are matched without regard to
// letter case ("date.wek" finds "DATE.WEK", "d/7/d7203" finds "D/7/D7203"); of two names that
// differ only in case, the lower-case one is chosen. Each folder is opened once and kept, and
// listed once when a name has to be matched in it, so a run over the whole market neither rescans
// a folder per file nor walks the whole path for every open. OpenForReading() opens a file by its
// lower-case name without a listing when there is one. A file that appears in a listed folder
// later is found only when it was made through PathForWrite() (or, by OpenForReading(), under its
// lower-case name). Copies share what has been listed and opened, so a DataDir and its copies serve
// one thread at a time; threads each make their own from the root.
class DataDir {
 public:
  explicit DataDir(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // The existing file or folder at `relative` ("/"-separated, below the root), or nothing.
  std::optional<std::filesystem::path> Find(std::string_view relative) const;

  // The path at which to create or replace `relative`: the existing entry when there is one, the
  // name as given otherwise. Remembers it for later lookups.
  std::filesystem::path PathForWrite(std::string_view relative) const;

  // What OpenForReading found.
  struct Opened {
    int fd = -1;    // the descriptor; -1 when the file was not opened
    int error = 0;  // when not opened: errno (ENOENT: no such file), or kNotRegularFile
    // The error is that of a folder on the way, which exists but cannot be opened or listed (or is
    // not a folder); every file below it fails alike.
    bool folder = false;
  };

  // Opens the regular file at `relative` for reading, never waiting on a FIFO or a device (see
  // OpenRegularFile). A file below a folder that does not exist is not found (ENOENT). When the
  // file was not opened, `opened` receives the path a message names: the file's, or the failing
  // folder's when `folder` is set.
  // With `confirm_regular` false the file is opened without waiting but not looked at: the caller
  // reads a bounded number of bytes and checks RegularFileError() itself before trusting them.
  Opened OpenForReading(std::string_view relative, std::string* opened = nullptr,
                        bool confirm_regular = true) const;

 private:
  // Maps keyed by name that are searched with a string_view, so a lookup makes no string.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  template <class Value>
  using NameMap = std::unordered_map<std::string, Value, NameHash, std::equal_to<>>;

  struct Folder {
    bool exists = false;
    int fd = -1;
    std::string path;
    // When the folder, or one above it, exists but cannot be opened or listed: errno and the path
    // of the folder at fault.
    int error = 0;
    std::string failed_path;
    bool listed = false;
    NameMap<std::string> names;  // lower-case name -> real name, once listed
  };
  struct Cache {
    Cache() = default;
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;
    ~Cache();
    NameMap<Folder> folders;  // by lower-case relative path, "" the root
    // The folders of the two latest opens (a run alternates between a weekly and a daily one).
    std::array<std::pair<std::string, Folder*>, 2> recent{};
    int next_recent = 0;
  };

  Folder& FolderOf(std::string_view folded) const;
  // Reads the names of `folder` once.
  void List(Folder& folder) const;
  // The folder of `relative` and the real name of its last component, when both exist.
  const std::string* Locate(std::string_view relative, Folder** folder) const;

  std::filesystem::path root_;
  std::shared_ptr<Cache> cache_;
};

}  // namespace korvane
