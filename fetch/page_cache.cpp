#include "fetch/page_cache.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "base/file_io.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr char kSuffix[] = ".answer";
// An answer file is at most a few months of the whole market.
constexpr size_t kMaxAnswerFile = size_t{1} << 30;

// FNV-1a, 64 bits: a stable name for a request (the request itself is checked on reading).
uint64_t Fnv1a(const std::string& text) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

double AgeSeconds(const fs::path& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return 1e30;
  return std::chrono::duration<double>(fs::file_time_type::clock::now() - written).count();
}

}  // namespace

fs::path DefaultFetchCacheFolder() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
    return fs::path(xdg) / "korvane" / "jquants";
  }
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    return fs::path(home) / ".cache" / "korvane" / "jquants";
  }
  return {};
}

PageCache::PageCache(fs::path folder, double max_age_seconds)
    : folder_(std::move(folder)), max_age_seconds_(max_age_seconds) {
  if (folder_.empty()) return;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec || !fs::is_directory(folder_, ec)) return;
  fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::replace, ec);
  usable_ = true;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == kSuffix && AgeSeconds(it->path()) > max_age_seconds_) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

fs::path PageCache::FileOf(const std::string& request) const {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(Fnv1a(request)));
  return folder_ / (std::string(name) + kSuffix);
}

std::optional<std::string> PageCache::Find(const std::string& request) {
  if (!usable_) return std::nullopt;
  const fs::path file = FileOf(request);
  if (AgeSeconds(file) > max_age_seconds_) return std::nullopt;
  auto bytes = ReadWholeFile(file, kMaxAnswerFile);
  if (!bytes.ok()) return std::nullopt;
  const size_t line_end = bytes->find('\n');
  if (line_end == std::string::npos || bytes->compare(0, line_end, request) != 0) {
    return std::nullopt;
  }
  used_.insert(file);
  return bytes->substr(line_end + 1);
}

void PageCache::Keep(const std::string& request, const std::string& answer) {
  if (!usable_ || request.find('\n') != std::string::npos) return;
  const fs::path file = FileOf(request);
  if (WriteFileAtomically(file, request + "\n" + answer).ok()) used_.insert(file);
}

void PageCache::ForgetUsed() {
  for (const fs::path& file : used_) {
    std::error_code ec;
    fs::remove(file, ec);
  }
  used_.clear();
}

}  // namespace korvane
