#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvane {

// The data directory of the market-data package. Names below it are matched without regard to
// letter case ("date.wek" finds "DATE.WEK", "d/7/d7203" finds "D/7/D7203"). Directory listings are
// read once and kept, so a run over the whole market does not scan a folder per file; files that
// appear in a listed folder later are found only through Remember().
class DataDir {
 public:
  explicit DataDir(std::filesystem::path root);

  const std::filesystem::path& root() const { return root_; }

  // The existing file or folder at `relative` ("/"-separated, below the root), or nothing.
  std::optional<std::filesystem::path> Find(std::string_view relative) const;

  // The path at which to create or replace `relative`: the existing entry when there is one, the
  // name as given otherwise. Remembers it for later Find calls.
  std::filesystem::path PathForWrite(std::string_view relative) const;

 private:
  struct Listing {
    bool exists = false;
    std::unordered_map<std::string, std::string> by_folded_name;  // lower-case name -> real name
  };

  const Listing& ListingOf(const std::filesystem::path& folder) const;

  std::filesystem::path root_;
  mutable std::unordered_map<std::string, Listing> listings_;
};

}  // namespace korvane
