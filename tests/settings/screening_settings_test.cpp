#include "app/settings/screening_settings.h"

#include <gtest/gtest.h>

#include "base/cp932.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::ListFiles;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr char kDesignFile[] =
    "0,0,0,0,0,0,0,0,0,0\r\n"
    "\"0\",\"30\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\",\"10\",\"5\",\"25\",\"9\",\"3\",\"3\","
    "\"0\",\"20\"\r\n"
    "0,0\r\n"
    "0\r\n"
    "0\r\n"
    "2,\"\"\r\n";

TEST(EncodeSettingsFile, DesignValuesGiveTheSixLines) {
  StatusOr<std::string> bytes = EncodeSettingsFile(ScreeningSettings());
  ASSERT_TRUE(bytes.ok()) << bytes.status().message();
  EXPECT_EQ(*bytes, kDesignFile);
}

TEST(EncodeSettingsFile, ChangedValuesGoToTheirLines) {
  ScreeningSettings s;
  s.chkKen[2] = s.chkKen[5] = 1;
  s.txtShuki[6] = "1.5";
  s.optma = 1;
  s.optKubun = 13;
  s.txtUserShtNo = "12";
  StatusOr<std::string> bytes = EncodeSettingsFile(s);
  ASSERT_TRUE(bytes.ok()) << bytes.status().message();
  EXPECT_EQ(
      *bytes,
      "0,0,1,0,0,1,0,0,0,0\r\n"
      "\"0\",\"30\",\"5\",\"5\",\"25\",\"5\",\"1.5\",\"0\",\"10\",\"5\",\"25\",\"9\",\"3\",\"3\","
      "\"0\",\"20\"\r\n"
      "0,0\r\n"
      "1\r\n"
      "0\r\n"
      "13,\"12\"\r\n");
}

TEST(EncodeSettingsFile, TextsAreShiftJis) {
  ScreeningSettings s;
  s.txtShuki[0] = "売買";
  StatusOr<std::string> bytes = EncodeSettingsFile(s);
  ASSERT_TRUE(bytes.ok()) << bytes.status().message();
  EXPECT_NE(bytes->find("\r\n\"" + EncodeCp932("売買").value() + "\",\"30\""), std::string::npos);
}

TEST(EncodeSettingsFile, RefusesWhatCannotBeReadBackNamingTheBox) {
  const struct {
    void (*change)(ScreeningSettings&);
    const char* box;
  } cases[] = {
      {[](ScreeningSettings& s) { s.txtShuki[6] = "1\"5"; }, "txtShuki(6)"},
      {[](ScreeningSettings& s) { s.txtUserShtNo = "\""; }, "txtUserShtNo"},
      {[](ScreeningSettings& s) { s.txtShuki[3] = "5\xF0\x9F\x98\x80"; }, "txtShuki(3)"},  // emoji
      {[](ScreeningSettings& s) { s.chkKen[4] = 2; }, "chkKen(4)"},
      {[](ScreeningSettings& s) { s.chkBoll[1] = -1; }, "chkBoll(1)"},
      {[](ScreeningSettings& s) { s.optSTC = 2; }, "optSTC"},
      {[](ScreeningSettings& s) { s.optKubun = 15; }, "optKubun"},
  };
  for (const auto& c : cases) {
    ScreeningSettings s;
    c.change(s);
    StatusOr<std::string> bytes = EncodeSettingsFile(s);
    ASSERT_FALSE(bytes.ok()) << c.box;
    EXPECT_NE(bytes.status().message().find(c.box), std::string::npos) << bytes.status().message();
  }
}

TEST(ScreeningSettingsFile, SaveThenRestoreGivesBackEveryValue) {
  TempDir dir;
  const auto path = dir / "Zarek8Env.csv";
  ScreeningSettings s;
  s.chkKen = {1, 0, 1, 1, 0, 0, 1, 0, 1, 1};
  s.txtShuki = {
      "abc", "",   " 1.5 ", "a,b", "１．５", "売買指数", "1.3", "-2", "1e3",
      "x y", "25", "8",     "4",   "2",      "10",       "90"};  // 11 to 15 are the hidden boxes
  s.chkBoll = {1, 1};
  s.optma = 1;
  s.optSTC = 1;
  s.optKubun = 4;
  s.txtUserShtNo = "007";
  ASSERT_TRUE(SaveSettings(path, s).ok());
  StatusOr<ScreeningSettings> restored = RestoreSettings(path);
  ASSERT_TRUE(restored.ok()) << restored.status().message();
  EXPECT_EQ(*restored, s);
  EXPECT_EQ(ListFiles(dir.path()), "Zarek8Env.csv\n");

  for (int choice = 0; choice <= 14; ++choice) {
    s.optKubun = choice;
    ASSERT_TRUE(SaveSettings(path, s).ok());
    restored = RestoreSettings(path);
    ASSERT_TRUE(restored.ok()) << restored.status().message();
    EXPECT_EQ(restored->optKubun, choice);
  }
}

TEST(ScreeningSettingsFile, RefusedSaveLeavesTheOldFile) {
  TempDir dir;
  const auto path = dir / "Zarek8Env.csv";
  WriteFile(path, kDesignFile);
  ScreeningSettings s;
  s.txtShuki[0] = "\"";
  const Status status = SaveSettings(path, s);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("Zarek8Env.csv"), std::string::npos);
  EXPECT_NE(status.message().find("txtShuki(0)"), std::string::npos);
  EXPECT_EQ(ReadFile(path), kDesignFile);
  EXPECT_EQ(ListFiles(dir.path()), "Zarek8Env.csv\n");
}

TEST(DecodeSettingsFile, ItemsCountInOrderWhateverTheLineBreaks) {
  const std::string one_line =
      " 0 , 0,0,0,0,0,0,0,0,0,\"0\",\"30\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\",\"10\",\"5\","
      "\"25\",\"9\",\"3\",\"3\",\"0\",\"20\",0,0\r\n0\r\n\r\n0,2,\"\"\r\n";
  StatusOr<ScreeningSettings> s = DecodeSettingsFile(one_line, "Zarek8Env.csv");
  ASSERT_TRUE(s.ok()) << s.status().message();
  EXPECT_EQ(*s, ScreeningSettings());
}

TEST(DecodeSettingsFile, HiddenOptionsAreSelected) {
  std::string file = kDesignFile;
  file.replace(file.rfind("0\r\n2,"), 5, "1\r\n4,");
  StatusOr<ScreeningSettings> s = DecodeSettingsFile(file, "Zarek8Env.csv");
  ASSERT_TRUE(s.ok()) << s.status().message();
  EXPECT_EQ(s->optSTC, 1);
  EXPECT_EQ(s->optKubun, 4);
}

TEST(DecodeSettingsFile, BrokenFilesGiveAnErrorAndNoSettings) {
  const std::string design = kDesignFile;
  const std::string params = design.substr(21, design.find("\r\n0,0\r\n") - 21);
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"", "ends too early: no value for chkKen(0) (line 1)"},
      {design.substr(0, 21), "no value for txtShuki(0) (line 2)"},
      {design.substr(0, design.rfind("2,")), "no value for optKubun (line 6)"},
      {design.substr(0, design.rfind(",\"\"")), "no value for txtUserShtNo (line 6)"},
      {"0,0,x" + design.substr(5), "line 1, item 3: \"x\" is not a number for chkKen(2)"},
      {"0,,0" + design.substr(5), "line 1, item 2: \"\" is not a number for chkKen(1)"},
      {"2" + design.substr(1), "line 1, item 1: 2 is not a value of chkKen(0) (0 to 1)"},
      {design.substr(0, 21) + params + "\r\n0,-1\r\n0\r\n0\r\n2,\"\"\r\n",
       "line 3, item 2: -1 is not a value of chkBoll(1)"},
      {design.substr(0, 21) + params + "\r\n0,0\r\n2\r\n0\r\n2,\"\"\r\n",
       "line 4, item 1: 2 is not a value of optma"},
      {design.substr(0, 21) + params + "\r\n0,0\r\n0\r\n\"a\"\r\n2,\"\"\r\n",
       "line 5, item 1: \"a\" is not a number for optSTC"},
      {design.substr(0, 21) + params + "\r\n0,0\r\n0\r\n0\r\n15,\"\"\r\n",
       "line 6, item 1: 15 is not a value of optKubun (0 to 14)"},
      {design.substr(0, 21) + params + "\r\n0,0\r\n0\r\n0\r\n40000,\"\"\r\n",
       "line 6, item 1: \"40000\" is not a number for optKubun"},
  };
  for (const auto& c : cases) {
    StatusOr<ScreeningSettings> s = DecodeSettingsFile(c.bytes, "Zarek8Env.csv");
    ASSERT_FALSE(s.ok()) << c.message;
    EXPECT_EQ(s.status().message().rfind("\"Zarek8Env.csv\"", 0), 0u) << s.status().message();
    EXPECT_NE(s.status().message().find(c.message), std::string::npos) << s.status().message();
  }
}

TEST(RestoreSettings, MissingFileIsAnErrorNamingIt) {
  TempDir dir;
  StatusOr<ScreeningSettings> s = RestoreSettings(dir / "Zarek8Env.csv");
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.status().message().find("Zarek8Env.csv"), std::string::npos);
  EXPECT_EQ(ListFiles(dir.path()), "");
}

}  // namespace
}  // namespace korvane
