#include "base/status.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace korvane {
namespace {

TEST(Status, CarriesKindPathAndMessage) {
  EXPECT_TRUE(Status().ok());
  EXPECT_EQ(Status().kind(), StatusKind::kOk);

  const Status plain = Status::Error("something failed");
  EXPECT_FALSE(plain.ok());
  EXPECT_EQ(plain.kind(), StatusKind::kOther);
  EXPECT_EQ(plain.message(), "something failed");
  EXPECT_TRUE(plain.path().empty());

  const Status missing = Status::Error(StatusKind::kNotFound, "\"/d/x\": file not found", "/d/x");
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.kind(), StatusKind::kNotFound);
  EXPECT_EQ(missing.path(), "/d/x");

  // A failure is never ok, whatever kind it was given.
  EXPECT_FALSE(Status::Error(StatusKind::kOk, "no").ok());
}

TEST(Status, WithMessageKeepsKindAndPath) {
  const Status full = Status::Error(StatusKind::kNoSpace, "disk full", "/d/Zarek8.TXT");
  const Status reworded = full.WithMessage("results not written");
  EXPECT_EQ(reworded.kind(), StatusKind::kNoSpace);
  EXPECT_EQ(reworded.path(), "/d/Zarek8.TXT");
  EXPECT_EQ(reworded.message(), "results not written");
  EXPECT_TRUE(Status().WithMessage("nothing").ok());
}

TEST(Status, StatusOrPassesTheKindOn) {
  const StatusOr<int> value = 7;
  EXPECT_TRUE(value.ok());
  EXPECT_EQ(value.status().kind(), StatusKind::kOk);
  const StatusOr<int> failed = Status::Error(StatusKind::kTooLarge, "too long", "/d/f");
  EXPECT_EQ(failed.status().kind(), StatusKind::kTooLarge);
  EXPECT_EQ(failed.status().path(), "/d/f");
}

TEST(KindOfErrno, MapsTheCausesCallersTellApart) {
  const struct {
    int error;
    StatusKind kind;
  } cases[] = {
      {ENOENT, StatusKind::kNotFound},     {ENOTDIR, StatusKind::kNotFound},
      {EACCES, StatusKind::kNoPermission}, {EPERM, StatusKind::kNoPermission},
      {EROFS, StatusKind::kNoPermission},  {ENOSPC, StatusKind::kNoSpace},
      {EDQUOT, StatusKind::kNoSpace},      {EISDIR, StatusKind::kNotRegularFile},
      {EWOULDBLOCK, StatusKind::kBusy},    {EINTR, StatusKind::kInterrupted},
      {EIO, StatusKind::kIoError},         {EMFILE, StatusKind::kIoError},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOfErrno(c.error), c.kind) << c.error;
}

}  // namespace
}  // namespace korvane
