#include "data/data_dir.h"

#include <system_error>

namespace korvane {
namespace {

std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

DataDir::DataDir(std::filesystem::path root) : root_(std::move(root)) {}

const DataDir::Listing& DataDir::ListingOf(const std::filesystem::path& folder) const {
  auto [it, inserted] = listings_.try_emplace(folder.string());
  if (!inserted) return it->second;
  Listing& listing = it->second;
  std::error_code ec;
  std::filesystem::directory_iterator entries(folder, ec);
  if (ec) return listing;
  listing.exists = true;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    const std::string folded = Fold(name);
    // Two names that differ only in case: the one equal to its folded form wins, so the choice
    // does not depend on the order of the listing.
    auto [slot, fresh] = listing.by_folded_name.try_emplace(folded, name);
    if (!fresh && name == folded) slot->second = name;
  }
  return listing;
}

std::optional<std::filesystem::path> DataDir::Find(std::string_view relative) const {
  std::filesystem::path current = root_;
  size_t start = 0;
  while (start <= relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string_view::npos) slash = relative.size();
    const std::string_view part = relative.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    const Listing& listing = ListingOf(current);
    auto found = listing.by_folded_name.find(Fold(part));
    if (found == listing.by_folded_name.end()) return std::nullopt;
    current /= found->second;
  }
  return current;
}

std::filesystem::path DataDir::PathForWrite(std::string_view relative) const {
  if (auto existing = Find(relative)) return *existing;
  // Resolve the folders case-insensitively and keep the file name as given.
  const size_t slash = relative.rfind('/');
  std::filesystem::path folder = root_;
  std::string_view name = relative;
  if (slash != std::string_view::npos) {
    if (auto found = Find(relative.substr(0, slash))) {
      folder = *found;
    } else {
      folder /= std::string(relative.substr(0, slash));
    }
    name = relative.substr(slash + 1);
  }
  auto listing = listings_.find(folder.string());
  if (listing != listings_.end() && listing->second.exists) {
    listing->second.by_folded_name.try_emplace(Fold(name), std::string(name));
  }
  return folder / std::string(name);
}

}  // namespace korvane
