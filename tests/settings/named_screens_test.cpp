// Named screens: the names allowed, and a screen saved, listed, read back and removed.

#include "settings/named_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(NamedScreens, NamesThatCannotReachOutsideTheFolder) {
  for (const std::string& good :
       std::vector<std::string>{"momentum-30", "a", "夜の検索", "v1.2", std::string(64, 'x')}) {
    EXPECT_TRUE(CheckScreenName(good).ok()) << good;
    EXPECT_EQ(FindScreenNameProblem(good), ScreenNameProblem::kNone) << good;
  }
  using enum ScreenNameProblem;
  const struct {
    std::string name, says;
    ScreenNameProblem problem;
  } bad[] = {
      {"", "empty", kEmpty},
      {std::string(65, 'x'), "longer than 64 bytes", kTooLong},
      {"a/b", "path separator", kPathSeparator},
      {"a\\b", "path separator", kPathSeparator},
      {"..", "\"..\"", kDotDot},
      {"x..y", "\"..\"", kDotDot},
      {".hidden", "starts with", kLeadingDotOrDash},
      {"-rf", "starts with", kLeadingDotOrDash},
      {"tab\there", "control character", kControlCharacter},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(FindScreenNameProblem(c.name), c.problem) << c.name;
    const Status st = CheckScreenName(c.name);
    ASSERT_FALSE(st.ok()) << c.name;
    EXPECT_EQ(st.kind(), StatusKind::kInvalidArgument);
    EXPECT_NE(st.message().find(c.says), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("use letters, digits"), std::string::npos) << st.message();
  }
}

TEST(NamedScreens, SavedListedReadBackAndRemoved) {
  TempDir dir;
  EXPECT_TRUE(ListNamedScreens(dir.path()).empty());
  ScreeningSettings settings;
  settings.switches.Tick(Criterion::kVolumeIncrease);
  settings.parameters[Parameter::kVolumeMultiple] = "2.5";
  ASSERT_TRUE(SaveNamedScreen(dir.path(), "volume", settings).ok());
  ASSERT_TRUE(SaveNamedScreen(dir.path(), "all", ScreeningSettings{}).ok());
  // Bytes of a settings file, as Zarek8Env.csv holds them.
  EXPECT_EQ(ReadFile(dir / "screens/volume.csv"), EncodeSettingsFile(settings).value());
  // Anything else in the folder is not a screen.
  WriteFile(dir / "screens/notes.txt", "x");
  std::filesystem::create_directories(dir / "screens/folder.csv");
  EXPECT_EQ(ListNamedScreens(dir.path()), (std::vector<std::string>{"all", "volume"}));

  auto read = ReadNamedScreen(dir.path(), "volume");
  ASSERT_TRUE(read.ok()) << read.status().message();
  EXPECT_EQ(*read, settings);

  ASSERT_TRUE(RemoveNamedScreen(dir.path(), "volume").ok());
  EXPECT_EQ(ListNamedScreens(dir.path()), (std::vector<std::string>{"all"}));
  for (const Status& st :
       {ReadNamedScreen(dir.path(), "volume").status(), RemoveNamedScreen(dir.path(), "volume")}) {
    EXPECT_EQ(st.kind(), StatusKind::kNotFound);
    EXPECT_NE(st.message().find("no screen named \"volume\""), std::string::npos) << st.message();
    EXPECT_NE(st.message().find("korvane-cli screens"), std::string::npos);
  }
  EXPECT_EQ(SaveNamedScreen(dir.path(), "../escape", settings).kind(),
            StatusKind::kInvalidArgument);
  EXPECT_FALSE(std::filesystem::exists(dir / "escape.csv"));
}

}  // namespace
}  // namespace korvane
