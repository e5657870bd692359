#include "data/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "data/driver_file.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(DataDir, MatchesEveryComponentWithoutRegardToCase) {
  TempDir dir;
  WriteFile(dir / "DATE.WEK", "1");
  WriteFile(dir / "D/7/D7203", "x");
  WriteFile(dir / "index1", "y");
  DataDir data(dir.path());
  EXPECT_EQ(data.Find("date.wek"), dir / "DATE.WEK");
  EXPECT_EQ(data.Find("d/7/d7203"), dir / "D/7/D7203");
  EXPECT_EQ(data.Find("INDEX1"), dir / "index1");
  EXPECT_FALSE(data.Find("d/8/d8001").has_value());
  EXPECT_FALSE(data.Find("nothing").has_value());
}

TEST(DataDir, PathForWriteKeepsAnExistingNameAndRemembersANewOne) {
  TempDir dir;
  WriteFile(dir / "kenkubun.tbl", "");
  DataDir data(dir.path());
  EXPECT_EQ(data.PathForWrite("KENKUBUN.TBL"), dir / "kenkubun.tbl");
  EXPECT_EQ(data.PathForWrite("NEW.TBL"), dir / "NEW.TBL");
  WriteFile(dir / "NEW.TBL", "");
  EXPECT_EQ(data.Find("new.tbl"), dir / "NEW.TBL");
}

TEST(ReadDriverFile, FirstItemNamesTheDataDirectory) {
  TempDir dir;
  std::filesystem::create_directories(dir / "market data");
  WriteFile(dir / "driver", "\"market data/\",other\r\n");
  auto data = ReadDriverFile(dir.path());
  ASSERT_TRUE(data.ok()) << data.status().message();
  EXPECT_EQ(*data, dir / "market data/");
}

TEST(ReadDriverFile, ProblemsNameTheFile) {
  const struct {
    const char* contents;  // nullptr: no driver file
    const char* message_part;
  } cases[] = {
      {nullptr, "driver\": file not found"},
      {"", "names no data directory"},
      {"\r\n\r\n", "names no data directory"},
      {"nowhere/", "does not exist"},
      {"driver", "driver\" named in \"@/driver\" is not a folder"},
      {"\x1b[2Jnowhere\x82\xa0/", "\"@/\\x1B[2Jnowhereあ/\" named in"},
      {"@fifo", "driver\" is not a regular file"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.contents && std::string(c.contents) == "@fifo") {
      ASSERT_EQ(::mkfifo((dir / "driver").c_str(), 0644), 0);
    } else if (c.contents) {
      WriteFile(dir / "driver", c.contents);
    }
    auto data = ReadDriverFile(dir.path());
    ASSERT_FALSE(data.ok());
    std::string part = c.message_part;
    if (size_t at = part.find('@'); at != std::string::npos) part.replace(at, 1, dir.path());
    EXPECT_NE(data.status().message().find(part), std::string::npos) << data.status().message();
  }
}

TEST(WriteDriverFile, ReadDriverFileGivesTheFolderBack) {
  const struct {
    const char* folder;  // below the working directory, or absolute
    const char* bytes;   // what "driver" holds; "@" the working directory
  } cases[] = {
      {"data", "\"@/data/\"\r\n"},
      {"market data/", "\"@/market data/\"\r\n"},
      {"株価,csv", "\"@/\x8a\x94\x89\xbf,csv/\"\r\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::filesystem::path folder = dir / c.folder;
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WriteDriverFile(dir.path(), folder).ok()) << c.folder;
    std::string bytes = c.bytes;
    bytes.replace(bytes.find('@'), 1, dir.path());
    EXPECT_EQ(testing::ReadFile(dir / "driver"), bytes) << c.folder;
    auto read = ReadDriverFile(dir.path());
    ASSERT_TRUE(read.ok()) << read.status().message();
    EXPECT_EQ(std::filesystem::path(*read).lexically_normal(), (folder / "").lexically_normal())
        << c.folder;
  }
}

TEST(WriteDriverFile, AFolderTheFileCannotHoldWritesNothing) {
  const struct {
    const char* folder;
    const char* message_part;
  } cases[] = {
      {"chart \xf0\x9f\x93\x88", "cannot be written in Shift-JIS"},
      {"say \"cheese\"", "double quote"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const Status st = WriteDriverFile(dir.path(), dir / c.folder);
    ASSERT_FALSE(st.ok()) << c.folder;
    EXPECT_NE(st.message().find("cannot be written into \"driver\""), std::string::npos)
        << st.message();
    EXPECT_NE(st.message().find(c.message_part), std::string::npos) << st.message();
    EXPECT_FALSE(std::filesystem::exists(dir / "driver"));
  }
}

}  // namespace
}  // namespace korvane
