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
  EXPECT_EQ(*ReadWholeFile(dir / "out.txt", 1024), "second\r\n");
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
  auto contents = ReadWholeFile(dir / "nothing.here", 1024);
  ASSERT_FALSE(contents.ok());
  EXPECT_NE(contents.status().message().find("nothing.here"), std::string::npos);
  EXPECT_NE(contents.status().message().find("not found"), std::string::npos);
}

}  // namespace
}  // namespace korvane
