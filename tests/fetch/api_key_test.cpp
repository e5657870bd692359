#include "fetch/api_key.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

constexpr char kVariable[] = "KORVANE_TEST_API_KEY";
constexpr char kKey[] = "k3y-Of-the-test";

TEST(ApiKeyTest, FromTheEnvironment) {
  ::setenv(kVariable, (std::string("  ") + kKey + "\n").c_str(), 1);
  auto key = ReadApiKey(std::nullopt, kVariable);
  ASSERT_TRUE(key.ok()) << key.status().message();
  EXPECT_EQ(*key, kKey);
  for (const char* bad : {"", "   ", "two words", "line\nbreak"}) {
    ::setenv(kVariable, bad, 1);
    auto refused = ReadApiKey(std::nullopt, kVariable);
    ASSERT_FALSE(refused.ok()) << bad;
    EXPECT_NE(refused.status().message().find(kVariable), std::string::npos);
  }
  ::unsetenv(kVariable);
  auto missing = ReadApiKey(std::nullopt, kVariable);
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.status().message().find("--api-key-file"), std::string::npos);
}

// A key file that others may read is refused, whatever it holds, and no message repeats the key.
TEST(ApiKeyTest, FromAPrivateFileOnly) {
  testing::TempDir dir;
  const auto file = dir / "jquants.key";
  const struct {
    const char* contents;
    mode_t mode;
    const char* problem;  // nullptr: read
  } cases[] = {
      {"k3y-Of-the-test\n", 0600, nullptr},
      {"  k3y-Of-the-test  \r\nsecond line\n", 0400, nullptr},
      {"k3y-Of-the-test\n", 0644, "mode 644"},
      {"k3y-Of-the-test\n", 0640, "mode 640"},
      {"k3y-Of-the-test\n", 0602, "chmod 600"},
      {"\n", 0600, "holds no key"},
      {"k3y Of the test\n", 0600, "blanks or control characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    testing::WriteFile(file, c.contents);
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    auto key = ReadApiKey(file, kVariable);
    if (!c.problem) {
      ASSERT_TRUE(key.ok()) << key.status().message();
      EXPECT_EQ(*key, kKey);
      continue;
    }
    ASSERT_FALSE(key.ok());
    EXPECT_NE(key.status().message().find(c.problem), std::string::npos) << key.status().message();
    EXPECT_NE(key.status().message().find("jquants.key"), std::string::npos);
    EXPECT_EQ(key.status().message().find(kKey), std::string::npos);
  }
  testing::WriteFile(file, std::string(5000, 'k'));
  ::chmod(file.c_str(), 0600);
  EXPECT_FALSE(ReadApiKey(file, kVariable).ok());
  EXPECT_FALSE(ReadApiKey(dir / "missing.key", kVariable).ok());
  EXPECT_FALSE(ReadApiKey(dir.path(), kVariable).ok());  // a folder
}

}  // namespace
}  // namespace korvane
