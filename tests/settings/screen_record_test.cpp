// The screen kept beside a results file: what it records of the settings, its JSON read back, the
// settings read back from it, and the pairing of sidecar and results file under failed and later
// writes.

#include "screening/screen_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/screen_description.h"
#include "settings/settings_file.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

ScreeningSettings Settings() {
  ScreeningSettings s;
  s.switches.Tick(Criterion::kTradingIndex);
  s.switches.Tick(Criterion::kVolumeIncrease);
  s.parameters[Parameter::kTradingIndexHigh] = "50";
  s.parameters[Parameter::kVolumeMultiple] = "1.5";
  s.universe = {kUniverseMyFund, "7"};
  return s;
}

TEST(ScreenRecord, RecordsTheUniverseTheTickedCriteriaAndTheSettingsLines) {
  const ScreenRecord r = DescribeScreen(Settings(), 20240112, 300);
  EXPECT_EQ(r.date, 20240112);
  EXPECT_EQ(r.bar, 300);
  EXPECT_EQ(r.universe.choice, kUniverseMyFund);
  EXPECT_EQ(r.universe_name, "myfund");
  EXPECT_EQ(r.universe_file, "INPTMP7");
  EXPECT_EQ(r.universe_caption, "マイファンド(1～100)");
  ASSERT_EQ(r.criteria.size(), 2u);
  EXPECT_EQ(r.criteria[0].caption, "売買指数");
  EXPECT_EQ(r.criteria[1].name, "volume");
  EXPECT_EQ(r.criteria[1].parameters,
            (std::vector<std::pair<std::string, std::string>>{{"N", "5"}, {"M", "1.5"}}));
  EXPECT_EQ(r.criteria[1].condition, "at least 1.5 times the mean of the 5 days before");
  EXPECT_EQ(r.criteria[1].condition_ja, "5日平均の1.5倍以上");
  ASSERT_EQ(r.settings_lines.size(), 6u);
  EXPECT_EQ(r.settings_lines[0], "1,0,0,0,1,0,0,0,0,0");
  EXPECT_EQ(r.settings_lines[5], "13,\"7\"");
  EXPECT_EQ(r.version, ProgramVersion());

  // The JSON reads back as the same record, and its settings lines as the same settings.
  const auto decoded = DecodeScreenRecord(EncodeScreenRecord(r), "x.screen.json");
  ASSERT_TRUE(decoded.ok()) << decoded.status().message();
  EXPECT_EQ(*decoded, r);
  const auto settings = SettingsOfScreen(*decoded, "x.screen.json");
  ASSERT_TRUE(settings.ok()) << settings.status().message();
  EXPECT_EQ(*settings, Settings());
}

TEST(ScreenRecord, TextThatIsNotARecordIsRefusedNamingTheFile) {
  for (const std::string text :
       {"", "[]", "{\"kind\": \"other\"}", "{\"kind\": \"korvane screen\", \"date\": \"x\"}"}) {
    const auto decoded = DecodeScreenRecord(text, "Zarek8.screen.json");
    ASSERT_FALSE(decoded.ok()) << text;
    EXPECT_NE(decoded.status().message().find("Zarek8.screen.json"), std::string::npos);
  }
}

TEST(ScreenRecord, SidecarPathIsTheStemBesideTheFile) {
  EXPECT_EQ(ScreenSidecarPath("Zarek8.TXT"), "Zarek8.screen.json");
  EXPECT_EQ(ScreenSidecarPath("/w/history/20240112.TXT"), "/w/history/20240112.screen.json");
  EXPECT_EQ(ScreenSidecarPath("out/today"), "out/today.screen.json");
}

// The sidecar is trusted only for the very bytes it was written with: missing, replaced results
// and a sidecar that cannot be read each fall back, with a note.
TEST(ScreenRecord, ReadBackOnlyForTheBytesItDescribes) {
  TempDir dir;
  const auto results = dir / "Zarek8.TXT";
  using State = ResultsScreen::State;

  EXPECT_EQ(ReadResultsScreen(results, "a").state, State::kMissing);
  ASSERT_TRUE(WriteResultsWithScreen(results, "today", DescribeScreen(Settings(), 1, 2)).ok());
  EXPECT_EQ(ReadFile(results), "today");
  ResultsScreen found = ReadResultsScreen(results, "today");
  ASSERT_EQ(found.state, State::kFound);
  EXPECT_EQ(found.record->results_size, 5u);
  EXPECT_EQ(found.record->results_digest, ResultsDigest("today"));

  // An older results file copied back over it: same size, other bytes.
  WriteFile(results, "older");
  found = ReadResultsScreen(results, "older");
  EXPECT_EQ(found.state, State::kStale);
  EXPECT_FALSE(found.record);
  EXPECT_NE(found.note.find("Zarek8.screen.json describes another version of Zarek8.TXT"),
            std::string::npos)
      << found.note;

  WriteFile(dir / "Zarek8.screen.json", "{");
  EXPECT_EQ(ReadResultsScreen(results, "older").state, State::kUnreadable);
  std::filesystem::remove(dir / "Zarek8.screen.json");
  found = ReadResultsScreen(results, "older");
  EXPECT_EQ(found.state, State::kMissing);
  EXPECT_EQ(found.note, "no screen recorded beside Zarek8.TXT (Zarek8.screen.json is missing)");
}

// A results file that cannot be written leaves both files as they were; a sidecar that cannot be
// written leaves the new results without any sidecar, never with the old one.
TEST(ScreenRecord, FailedWritesNeverLeaveAStaleSidecar) {
  TempDir dir;
  const auto results = dir / "Zarek8.TXT";
  ASSERT_TRUE(WriteResultsWithScreen(results, "old", DescribeScreen(Settings(), 1, 2)).ok());
  const std::string old_sidecar = ReadFile(dir / "Zarek8.screen.json");

  // The results path a folder: nothing changes.
  const auto folder = dir / "folder.TXT";
  std::filesystem::create_directories(folder / "inside");
  WriteFile(dir / "folder.screen.json", "earlier");
  EXPECT_FALSE(WriteResultsWithScreen(folder, "new", DescribeScreen(Settings(), 1, 2)).ok());
  EXPECT_EQ(ReadFile(dir / "folder.screen.json"), "earlier");

  // The sidecar path an empty folder: the results are written, the folder cannot be replaced by
  // the sidecar and is removed, so no sidecar stands beside the new results.
  const auto other = dir / "other.TXT";
  std::filesystem::create_directories(dir / "other.screen.json");
  const Status written = WriteResultsWithScreen(other, "new", DescribeScreen(Settings(), 1, 2));
  EXPECT_FALSE(written.ok());
  EXPECT_NE(written.message().find("other.screen.json"), std::string::npos) << written.message();
  EXPECT_EQ(ReadFile(other), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "other.screen.json"));
  EXPECT_EQ(ReadResultsScreen(other, "new").state, ResultsScreen::State::kMissing);
  EXPECT_EQ(ReadFile(dir / "Zarek8.screen.json"), old_sidecar);
}

TEST(ScreenRecord, DifferencesNameTheUniverseAndTheCriteria) {
  const ScreenRecord base = ScreenRecordOf(Settings(), 20240112, 300);
  ScreeningSettings changed = Settings();
  EXPECT_TRUE(ScreenDifferences(base, ScreenRecordOf(changed, 20240111, 299)).empty());

  changed.universe = {kUniversePrime, "7"};
  changed.parameters[Parameter::kVolumeMultiple] = "2";
  changed.switches.Tick(Criterion::kTradingIndex, false);
  changed.switches.Tick(Criterion::kYearHigh);
  EXPECT_EQ(ScreenDifferences(base, ScreenRecordOf(changed, 20240112, 300)),
            (std::vector<std::string>{
                "universe マイファンド(1～100) (myfund:7) -> 東証プライム (prime)",
                "売買指数 ticked in the old screen only",
                "出来高増加: at least 1.5 times the mean of the 5 days before -> at least 2 times "
                "the mean of the 5 days before",
                "１年間新高値更新銘柄 ticked in the new screen only"}));
}

}  // namespace
}  // namespace korvane
