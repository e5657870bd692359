// Opening files for reading: by the lower-case name without a listing, by a listing otherwise.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "data/data_dir.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The contents of the file `data` opens at `relative`, or "ENOENT" / "error".
std::string Opened(const DataDir& data, const std::string& relative) {
  const DataDir::Opened file = data.OpenForReading(relative);
  if (file.fd < 0) return file.error == ENOENT ? "ENOENT" : "error";
  char buffer[64];
  const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
  ::close(file.fd);
  return n < 0 ? "error" : std::string(buffer, static_cast<size_t>(n));
}

TEST(DataDirOpen, LowerCaseNamesFirstThenAnyCase) {
  TempDir dir;
  WriteFile(dir / "d/7/d7203", "lower");
  WriteFile(dir / "D/7/D7204", "upper");  // another folder of the same name in upper case
  WriteFile(dir / "w/1/W1301", "upper only");
  WriteFile(dir / "w/1/w1302", "both, lower");
  WriteFile(dir / "w/1/W1302", "both, upper");
  DataDir data(dir.path());
  EXPECT_EQ(Opened(data, "d/7/d7203"), "lower");
  EXPECT_EQ(Opened(data, "W/1/w1302"), "both, lower");
  EXPECT_EQ(Opened(data, "w/1/w1301"), "upper only");
  EXPECT_EQ(Opened(data, "w/1/w1302"), "both, lower");
  EXPECT_EQ(Opened(data, "w/1/w9999"), "ENOENT");
  EXPECT_EQ(Opened(data, "x/1/x1301"), "ENOENT");
  // Of the folders "d" and "D", the lower-case one is chosen, as for files.
  EXPECT_EQ(Opened(data, "d/7/d7204"), "ENOENT");
  // Find agrees with what was opened.
  EXPECT_EQ(data.Find("w/1/w1301"), dir / "w/1/W1301");
  EXPECT_EQ(data.Find("w/1/w1302"), dir / "w/1/w1302");
}

TEST(DataDirOpen, FileMadeLaterUnderItsLowerCaseName) {
  TempDir dir;
  WriteFile(dir / "d/1/d1301", "first");
  DataDir data(dir.path());
  EXPECT_EQ(Opened(data, "d/1/d1301"), "first");
  WriteFile(dir / "d/1/d1302", "later");
  EXPECT_EQ(Opened(data, "d/1/d1302"), "later");
}

}  // namespace
}  // namespace korvane
