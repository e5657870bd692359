#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "base/cp932.h"
#include "tests/support/file_faults.h"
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
  s.switches.Tick(Criterion::kGoldenCross);
  s.switches.Tick(Criterion::kBandBearish);
  s.parameters[Parameter::kVolumeMultiple] = "1.5";
  s.switches.price_cross = CrossDirection::kDownward;
  s.universe = {kUniverseMyFund, "12"};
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
  s.parameters[Parameter::kTradingIndexLow] = "売買";
  StatusOr<std::string> bytes = EncodeSettingsFile(s);
  ASSERT_TRUE(bytes.ok()) << bytes.status().message();
  EXPECT_NE(bytes->find("\r\n\"" + EncodeCp932("売買").value() + "\",\"30\""), std::string::npos);
}

TEST(EncodeSettingsFile, RefusesWhatCannotBeReadBackNamingTheBox) {
  const struct {
    void (*change)(ScreeningSettings&);
    const char* box;
  } cases[] = {
      {[](ScreeningSettings& s) { s.parameters[Parameter::kVolumeMultiple] = "1\"5"; },
       "\"出来高増加\" box 2"},
      {[](ScreeningSettings& s) { s.universe.my_fund_text = "\""; }, "the my-fund number"},
      {[](ScreeningSettings& s) {
         s.parameters[Parameter::kGoldenCrossShort] = "5\xF0\x9F\x98\x80";
       },
       "\"ゴールデンクロス\" box 1"},  // an emoji
      {[](ScreeningSettings& s) { s.universe.choice = 15; }, "the universe choice"},
      {[](ScreeningSettings& s) { s.universe.choice = -1; }, "the universe choice"},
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
  s.switches.ticked = {true, false, true, true, false, false, true, false, true, true};
  const char* const texts[kParameterCount] = {
      "abc", "",   " 1.5 ", "a,b", "１．５", "売買指数", "1.3", "-2", "1e3",
      "x y", "25", "8",     "4",   "2",      "10",       "90"};  // the dip check's are hidden
  for (int n = 0; n < kParameterCount; ++n) s.parameters[static_cast<Parameter>(n)] = texts[n];
  s.switches.band_fell_below_one_sigma = s.switches.band_between_one_sigma_and_middle = true;
  s.switches.price_cross = CrossDirection::kDownward;
  s.switches.dip_cross = CrossDirection::kDownward;
  s.universe = {4, "007"};
  ASSERT_TRUE(SaveSettings(path, s).ok());
  StatusOr<ScreeningSettings> restored = RestoreSettings(path);
  ASSERT_TRUE(restored.ok()) << restored.status().message();
  EXPECT_EQ(*restored, s);
  EXPECT_EQ(ListFiles(dir.path()), "Zarek8Env.csv\n");

  for (int choice = 0; choice <= 14; ++choice) {
    s.universe.choice = choice;
    ASSERT_TRUE(SaveSettings(path, s).ok());
    restored = RestoreSettings(path);
    ASSERT_TRUE(restored.ok()) << restored.status().message();
    EXPECT_EQ(restored->universe.choice, choice);
  }
}

TEST(ScreeningSettingsFile, RefusedSaveLeavesTheOldFile) {
  TempDir dir;
  const auto path = dir / "Zarek8Env.csv";
  WriteFile(path, kDesignFile);
  ScreeningSettings s;
  s.parameters[Parameter::kTradingIndexLow] = "\"";
  const Status status = SaveSettings(path, s);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("Zarek8Env.csv"), std::string::npos);
  EXPECT_NE(status.message().find("\"売買指数\" box 1"), std::string::npos);
  EXPECT_EQ(ReadFile(path), kDesignFile);
  EXPECT_EQ(ListFiles(dir.path()), "Zarek8Env.csv\n");
}

// A full disk or a failing rename: the old settings file stays whole and no temporary file is left.
TEST(ScreeningSettingsFile, FailedWriteLeavesTheOldFile) {
  const FileWriteCalls faults[] = {
      {.write = [](int, const void*, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
      }},
      {.rename =
           [](const char*, const char*) {
             errno = EIO;
             return -1;
           }},
  };
  for (const FileWriteCalls& fault : faults) {
    TempDir dir;
    const auto path = dir / "Zarek8Env.csv";
    WriteFile(path, kDesignFile);
    ScreeningSettings s;
    s.parameters[Parameter::kTradingIndexLow] = "10";
    testing::ScopedFileWriteCalls injected(fault);
    const Status status = SaveSettings(path, s);
    ASSERT_FALSE(status.ok());
    EXPECT_NE(status.message().find(path.string()), std::string::npos) << status.message();
    EXPECT_EQ(ReadFile(path), kDesignFile);
    EXPECT_EQ(ListFiles(dir.path()), "Zarek8Env.csv\n");
  }
}

TEST(RestoreSettings, OnlyARegularFileOfSettingsSize) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo.csv").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "zero.csv");
  WriteFile(dir / "huge.csv", std::string(kDesignFile) + std::string(size_t{1} << 20, ' '));
  for (const auto& [name, problem] : {std::pair{"fifo.csv", "\" is not a regular file"},
                                      {"zero.csv", "\" is not a regular file"},
                                      {"huge.csv", "\" is larger than 1 MiB"}}) {
    StatusOr<ScreeningSettings> s = RestoreSettings(dir / name);
    ASSERT_FALSE(s.ok()) << name;
    EXPECT_EQ(s.status().message().find("\"" + (dir / name).string() + problem), 0u)
        << s.status().message();
  }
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
  EXPECT_EQ(s->switches.dip_cross, CrossDirection::kDownward);
  EXPECT_EQ(s->universe.choice, 4);
}

TEST(DecodeSettingsFile, BrokenFilesGiveAnErrorAndNoSettings) {
  const std::string design = kDesignFile;
  const std::string params = design.substr(21, design.find("\r\n0,0\r\n") - 21);
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {"", "ends too early: no value for the tick of \"売買指数\" (line 1)"},
      {design.substr(0, 21), "no value for \"売買指数\" box 1 (line 2)"},
      {design.substr(0, design.rfind("2,")), "no value for the universe choice (line 6)"},
      {design.substr(0, design.rfind(",\"\"")), "no value for the my-fund number (line 6)"},
      {"0,0,x" + design.substr(5),
       "line 1, item 3: \"x\" is not a number for the tick of \"ゴールデンクロス\""},
      {"0,,0" + design.substr(5),
       "line 1, item 2: \"\" is not a number for the tick of \"株価が日移動平均線を\""},
      {"2" + design.substr(1),
       "line 1, item 1: 2 is not a value of the tick of \"売買指数\" (0 to 1)"},
      {"1e10" + design.substr(1),
       "line 1, item 1: \"1e10\" is out of range for the tick of \"売買指数\" (0 to 1)"},
      // What the file holds is shown decoded, and a terminal's escape codes as text.
      {"\x1b[2J\x82\x50" + design.substr(1),
       "line 1, item 1: \"\\x1B[2J１\" is not a number for the tick of \"売買指数\""},
      {design.substr(0, 21) + params + "\r\n0,-1\r\n0\r\n0\r\n2,\"\"\r\n",
       "line 3, item 2: -1 is not a value of the test \"＋１シグマと中心線の間にある\""},
      {design.substr(0, 21) + params + "\r\n0,0\r\n2\r\n0\r\n2,\"\"\r\n",
       "line 4, item 1: 2 is not a value of the direction (上抜いた/下抜いた)"},
      {design.substr(0, 21) + params + "\r\n0,0\r\n0\r\n\"a\"\r\n2,\"\"\r\n",
       "line 5, item 1: \"a\" is not a number for the cross (GC/DC)"},
      {design.substr(0, 21) + params + "\r\n0,0\r\n0\r\n0\r\n15,\"\"\r\n",
       "line 6, item 1: 15 is not a value of the universe choice (0 to 14)"},
      {design.substr(0, 21) + params + "\r\n0,0\r\n0\r\n0\r\n40000,\"\"\r\n",
       "line 6, item 1: \"40000\" is out of range for the universe choice (0 to 14)"},
  };
  for (const auto& c : cases) {
    StatusOr<ScreeningSettings> s = DecodeSettingsFile(c.bytes, "Zarek8Env.csv");
    ASSERT_FALSE(s.ok()) << c.message;
    EXPECT_EQ(s.status().message().rfind("\"Zarek8Env.csv\"", 0), 0u) << s.status().message();
    EXPECT_NE(s.status().message().find(c.message), std::string::npos) << s.status().message();
    // A person finds items by what the window shows, never by a control's name.
    for (const char* control : {"chkKen", "txtShuki", "chkBoll", "optma", "optSTC", "optKubun"}) {
      EXPECT_EQ(s.status().message().find(control), std::string::npos) << s.status().message();
    }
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
