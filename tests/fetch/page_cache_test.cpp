#include "fetch/page_cache.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>

#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

TEST(PageCacheTest, KeepsFindsAndForgets) {
  testing::TempDir dir;
  const auto folder = dir / "cache" / "korvane";
  {
    PageCache cache(folder, 3600);
    EXPECT_FALSE(cache.Find("https://a/v2/x?date=1"));
    cache.Keep("https://a/v2/x?date=1", R"({"data":[]})");
    cache.Keep("https://a/v2/x?date=2", "two");
    cache.Keep("bad\nrequest", "never");
  }
  struct stat info = {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  PageCache cache(folder, 3600);
  EXPECT_EQ(cache.Find("https://a/v2/x?date=1"), R"({"data":[]})");
  EXPECT_EQ(cache.Find("https://a/v2/x?date=3"), std::nullopt);
  cache.ForgetUsed();
  EXPECT_EQ(cache.Find("https://a/v2/x?date=1"), std::nullopt);
  EXPECT_EQ(cache.Find("https://a/v2/x?date=2"), "two");
}

TEST(PageCacheTest, OldAnswersAreNotTaken) {
  testing::TempDir dir;
  {
    PageCache cache(dir / "c", 3600);
    cache.Keep("r", "answer");
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir / "c")) {
    std::filesystem::last_write_time(
        entry.path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  }
  PageCache cache(dir / "c", 3600);
  EXPECT_EQ(cache.Find("r"), std::nullopt);
  EXPECT_EQ(testing::ListFiles(dir / "c"), "");  // removed on opening
}

TEST(PageCacheTest, TheDefaultFolderFollowsXdg) {
  ::setenv("XDG_CACHE_HOME", "/x/cache", 1);
  EXPECT_EQ(DefaultFetchCacheFolder(), "/x/cache/korvane/jquants");
  ::setenv("XDG_CACHE_HOME", "relative", 1);
  ::setenv("HOME", "/home/me", 1);
  EXPECT_EQ(DefaultFetchCacheFolder(), "/home/me/.cache/korvane/jquants");
}

}  // namespace
}  // namespace korvane
