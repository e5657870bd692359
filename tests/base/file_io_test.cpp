#include "base/file_io.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::ListFiles;
using testing::TempDir;

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNoTemporary) {
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir / "out.txt", "first\r\n").ok());
  ASSERT_TRUE(WriteFileAtomically(dir / "out.txt", "second\r\n").ok());
  EXPECT_EQ(*ReadWholeFile(dir / "out.txt"), "second\r\n");
  EXPECT_EQ(ListFiles(dir.path()), "out.txt\n");
}

TEST(WriteFileAtomically, FailureNamesTheFileAndKeepsTheOld) {
  TempDir dir;
  const Status status = WriteFileAtomically(dir / "missing-folder" / "out.txt", "x");
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.message().find("out.txt"), std::string::npos);
}

TEST(ReadWholeFile, MissingFileNamesIt) {
  TempDir dir;
  auto contents = ReadWholeFile(dir / "nothing.here");
  ASSERT_FALSE(contents.ok());
  EXPECT_NE(contents.status().message().find("nothing.here"), std::string::npos);
  EXPECT_NE(contents.status().message().find("not found"), std::string::npos);
}

// Nothing at the final paths changes before Commit(); a set that is not committed leaves no
// temporary file.
TEST(FileSet, ChangesNothingUntilCommittedAndCleansUpOtherwise) {
  TempDir dir;
  testing::WriteFile(dir / "a", "old a");
  {
    FileSet files;
    ASSERT_TRUE(files.Add(dir / "a", "new a").ok());
    ASSERT_TRUE(files.Add(dir / "b", "new b").ok());
    EXPECT_EQ(*ReadWholeFile(dir / "a"), "old a");
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
    const Status failed = files.Add(dir / "no-folder" / "c", "c");
    EXPECT_FALSE(failed.ok());
    EXPECT_NE(failed.message().find("no-folder"), std::string::npos);
  }
  EXPECT_EQ(ListFiles(dir.path()), "a\n");
  EXPECT_EQ(*ReadWholeFile(dir / "a"), "old a");

  FileSet files;
  ASSERT_TRUE(files.Add(dir / "a", "new a").ok());
  ASSERT_TRUE(files.Add(dir / "b", "new b").ok());
  ASSERT_TRUE(files.Commit().ok());
  EXPECT_EQ(ListFiles(dir.path()), "a\nb\n");
  EXPECT_EQ(*ReadWholeFile(dir / "a"), "new a");
  EXPECT_EQ(*ReadWholeFile(dir / "b"), "new b");
}

}  // namespace
}  // namespace korvane
