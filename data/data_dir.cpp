#include "data/data_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_io.h"

namespace korvane {
namespace {

std::string Fold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// The root as a string without trailing separators, so that joined names read "root/d/7/d7203".
std::string RootText(const std::filesystem::path& root) {
  std::string text = root.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text.empty() ? "." : text;
}

}  // namespace

DataDir::Cache::~Cache() {
  for (auto& [name, folder] : folders) {
    if (folder.fd >= 0) ::close(folder.fd);
  }
}

DataDir::DataDir(std::filesystem::path root)
    : root_(std::move(root)), cache_(std::make_shared<Cache>()) {}

DataDir::Folder& DataDir::FolderOf(std::string_view folded) const {
  auto found = cache_->folders.find(folded);
  if (found != cache_->folders.end()) return found->second;

  Folder folder;
  if (folded.empty()) {
    folder.path = RootText(root_);
  } else {
    const size_t slash = folded.rfind('/');
    const std::string_view parent_name =
        slash == std::string_view::npos ? std::string_view() : folded.substr(0, slash);
    const std::string_view own =
        slash == std::string_view::npos ? folded : folded.substr(slash + 1);
    Folder& parent = FolderOf(parent_name);
    List(parent);
    auto real = parent.names.find(own);
    if (real != parent.names.end()) {
      folder.path = parent.path + "/" + real->second;
    } else if (parent.error != 0) {
      folder.error = parent.error;
      folder.failed_path = parent.failed_path;
    }
  }
  if (!folder.path.empty()) {
    folder.fd = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = folder.fd >= 0 ? 0 : errno;
    folder.exists = folder.fd >= 0;
    // A folder that cannot be kept open may still be listed; files in it open by their paths.
    if (!folder.exists) {
      folder.exists = true;
      List(folder);
      // A name that is there but leads nowhere readable (no permission, not a folder) is worth a
      // word; one that has gone meanwhile is simply missing.
      if (!folder.exists && error != ENOENT) {
        folder.error = error;
        folder.failed_path = folder.path;
      }
    }
  }
  return cache_->folders.emplace(std::string(folded), std::move(folder)).first->second;
}

void DataDir::List(Folder& folder) const {
  if (folder.listed || !folder.exists) return;
  folder.listed = true;
  DIR* entries = ::opendir(folder.path.c_str());
  if (entries == nullptr) {
    folder.exists = folder.fd >= 0;
    return;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Two names that differ only in case: the lower-case one wins, so the choice does not depend
    // on the order of the listing.
    auto [slot, fresh] = folder.names.try_emplace(Fold(name), name);
    if (!fresh && name == slot->first) slot->second = name;
  }
  ::closedir(entries);
}

const std::string* DataDir::Locate(std::string_view relative, Folder** folder) const {
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
  const std::string folded = Fold(relative);
  const std::string_view name = folded;
  const size_t slash = name.rfind('/');
  *folder = &FolderOf(slash == std::string_view::npos ? std::string_view() : name.substr(0, slash));
  List(**folder);
  if (!(*folder)->exists) return nullptr;
  auto real =
      (*folder)->names.find(slash == std::string_view::npos ? name : name.substr(slash + 1));
  return real == (*folder)->names.end() ? nullptr : &real->second;
}

std::optional<std::filesystem::path> DataDir::Find(std::string_view relative) const {
  Folder* folder = nullptr;
  const std::string* real = Locate(relative, &folder);
  if (real == nullptr) return std::nullopt;
  return std::filesystem::path(folder->path + "/" + *real);
}

std::filesystem::path DataDir::PathForWrite(std::string_view relative) const {
  Folder* folder = nullptr;
  if (const std::string* real = Locate(relative, &folder)) return folder->path + "/" + *real;
  // A new file: the folders are matched without regard to case, the name is kept as given.
  const size_t slash = relative.rfind('/');
  const std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  if (!folder->exists) return root_ / std::string(relative);
  folder->names.try_emplace(Fold(name), name);
  return folder->path + "/" + name;
}

DataDir::Opened DataDir::OpenForReading(std::string_view relative, std::string* opened,
                                        bool confirm_regular) const {
  const auto open = confirm_regular ? OpenRegularFile : OpenWithoutWaiting;
  // A folder not listed yet is first asked for the name in lower case, the name a listing would
  // choose among names that differ only in case; only when there is no such file is it listed.
  // So a run that opens every series file by its usual lower-case name lists no series folder.
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
  const std::string folded = Fold(relative);
  const size_t slash = folded.rfind('/');
  const std::string_view folder_name =
      slash == std::string::npos ? std::string_view() : std::string_view(folded).substr(0, slash);
  Folder* recent = nullptr;
  for (const auto& [name, known] : cache_->recent) {
    if (known != nullptr && name == folder_name) recent = known;
  }
  if (recent == nullptr) {
    recent = &FolderOf(folder_name);
    cache_->recent[cache_->next_recent] = {std::string(folder_name), recent};
    cache_->next_recent = 1 - cache_->next_recent;
  }
  Opened result;
  Folder& direct = *recent;
  if (!direct.listed && direct.fd >= 0) {
    const char* name = folded.c_str() + (slash == std::string::npos ? 0 : slash + 1);
    result.fd = open(direct.fd, name, &result.error);
    if (result.fd >= 0) return result;
    if (result.error != ENOENT) {
      if (opened != nullptr) *opened = direct.path + "/" + name;
      return result;
    }
  }
  Folder* folder = nullptr;
  const std::string* real = Locate(relative, &folder);
  if (real == nullptr) {
    result.error = ENOENT;
    if (folder->error != 0) {
      result.error = folder->error;
      result.folder = true;
      if (opened != nullptr) *opened = folder->failed_path;
    }
    return result;
  }
  if (folder->fd >= 0) {
    result.fd = open(folder->fd, real->c_str(), &result.error);
  } else {
    result.fd = open(AT_FDCWD, (folder->path + "/" + *real).c_str(), &result.error);
  }
  if (result.fd < 0 && opened != nullptr) *opened = folder->path + "/" + *real;
  return result;
}

}  // namespace korvane
