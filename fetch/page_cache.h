#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "fetch/api_client.h"

namespace korvane {

// The folder of downloaded answers: $XDG_CACHE_HOME/korvane/jquants, else
// ~/.cache/korvane/jquants. Empty when neither variable is set.
std::filesystem::path DefaultFetchCacheFolder();

// Downloaded answers kept in a folder of the user's cache (never in the data directory), one file
// per request named by a hash of the request, the request itself on its first line. An answer is
// taken while it is younger than `max_age_seconds`; older files are removed when the cache opens.
// The folder is made readable by its owner only. A file that cannot be read or written is passed
// over: the cache only saves requests.
class PageCache : public AnswerCache {
 public:
  PageCache(std::filesystem::path folder, double max_age_seconds);

  std::optional<std::string> Find(const std::string& request) override;
  void Keep(const std::string& request, const std::string& answer) override;

  // Removes the answers found or kept by this object: once they are in the data directory, a
  // later fetch does not need them.
  void ForgetUsed();

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path FileOf(const std::string& request) const;

  std::filesystem::path folder_;
  double max_age_seconds_;
  bool usable_ = false;
  std::set<std::filesystem::path> used_;
};

}  // namespace korvane
