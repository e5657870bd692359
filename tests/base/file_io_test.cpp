#include "base/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "base/file_pieces.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::DeadProcessId;
using testing::ListFiles;
using testing::ReadFile;
using testing::ScopedFileWriteCalls;
using testing::TempDir;
using testing::WriteFile;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNoTemporary) {
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir / "out.txt", "first\r\n").ok());
  ASSERT_TRUE(WriteFileAtomically(dir / "out.txt", "second\r\n").ok());
  EXPECT_EQ(ReadFile(dir / "out.txt"), "second\r\n");
  EXPECT_EQ(ListFiles(dir.path()), "out.txt\n");
}

TEST(WriteFileAtomically, FailureNamesTheFile) {
  TempDir dir;
  const Status status = WriteFileAtomically(dir / "missing-folder" / "out.txt", "x");
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(Contains(status.message(), "out.txt")) << status.message();
}

// A full disk, a failing sync or rename, a folder that takes no new file: the old file stays as it
// was and no temporary file is left.
TEST(WriteFileAtomically, EveryFailingCallKeepsTheOldFile) {
  const auto fail_with = [](int error) {
    return [error](auto&&...) {
      errno = error;
      return -1;
    };
  };
  const struct {
    const char* name;
    FileWriteCalls calls;
    const char* reason;
    StatusKind kind = StatusKind::kNoSpace;
  } cases[] = {
      {"read-only folder",
       {.open = fail_with(EROFS)},
       "Read-only file system",
       StatusKind::kNoPermission},
      {"no permission",
       {.open = fail_with(EACCES)},
       "Permission denied",
       StatusKind::kNoPermission},
      {"disk full at once", {.write = fail_with(ENOSPC)}, "No space left on device"},
      {"disk full after a part",
       {.write = [calls = 0](int fd, const void* data, size_t size) mutable -> ssize_t {
         if (++calls == 1) return ::write(fd, data, size / 2);
         errno = ENOSPC;
         return -1;
       }},
       "No space left on device"},
      {"nothing written",
       {.write = [](int, const void*, size_t) -> ssize_t { return 0; }},
       "No space left on device"},
      {"sync fails", {.fsync = fail_with(EIO)}, "Input/output error", StatusKind::kIoError},
      {"rename fails",
       {.rename = fail_with(EXDEV)},
       "Invalid cross-device link",
       StatusKind::kIoError},
  };
  // Written whole, and in ten pieces (a failed write tells the pieces to stop).
  for (const auto& c : cases) {
    for (const bool in_pieces : {false, true}) {
      TempDir dir;
      WriteFile(dir / "Zarek8.TXT", "previous results\r\n");
      Status status;
      bool told_to_stop = false;
      {
        ScopedFileWriteCalls fault(c.calls);
        if (in_pieces) {
          status = WriteFileAtomicallyInPieces(dir / "Zarek8.TXT", [&](const auto& write) {
            for (int k = 0; k < 10 && !told_to_stop; ++k) {
              told_to_stop = !write(std::string(10000, 'n'));
            }
          });
        } else {
          status = WriteFileAtomically(dir / "Zarek8.TXT", std::string(100000, 'n'));
        }
      }
      EXPECT_EQ(told_to_stop, in_pieces && c.calls.write != nullptr) << c.name;
      ASSERT_FALSE(status.ok()) << c.name;
      EXPECT_TRUE(Contains(status.message(), (dir / "Zarek8.TXT").string())) << status.message();
      EXPECT_TRUE(Contains(status.message(), c.reason)) << status.message();
      EXPECT_EQ(status.kind(), c.kind) << c.name;
      EXPECT_EQ(status.path(), dir / "Zarek8.TXT") << c.name;
      EXPECT_EQ(ReadFile(dir / "Zarek8.TXT"), "previous results\r\n") << c.name;
      EXPECT_EQ(ListFiles(dir.path()), "Zarek8.TXT\n") << c.name;
    }
  }
}

TEST(WriteFileAtomically, ReplacesASymlinkNotItsTarget) {
  TempDir dir;
  WriteFile(dir / "outside" / "victim", "keep me");
  std::filesystem::create_directory(dir / "work");
  std::filesystem::create_symlink(dir / "outside" / "victim", dir / "work" / "Zarek8.TXT");
  ASSERT_TRUE(WriteFileAtomically(dir / "work" / "Zarek8.TXT", "results").ok());
  EXPECT_EQ(ReadFile(dir / "outside" / "victim"), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "work" / "Zarek8.TXT"));
  EXPECT_EQ(ReadFile(dir / "work" / "Zarek8.TXT"), "results");
}

// A replaced file keeps the permission bits of the old one (a private results file stays private,
// a shared one shared, a read-only one read-only), whether written alone or in a set; a new file,
// or one in the place of a symlink, gets 0644 less the umask.
TEST(WriteFileAtomically, ReplacedFileKeepsTheOldMode) {
  const mode_t umask_before = ::umask(022);
  struct Case {
    const char* name;
    mode_t old_mode;  // 0: no old file
    mode_t expected;
  };
  const Case cases[] = {
      {"private", 0600, 0600},   {"group", 0640, 0640},      {"shared", 0664, 0664},
      {"read-only", 0444, 0444}, {"executable", 0755, 0755}, {"new", 0, 0644},
  };
  for (const bool in_set : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (in_set ? " in a set" : " alone"));
      TempDir dir;
      const std::filesystem::path path = dir / "Zarek8Env.csv";
      if (c.old_mode != 0) {
        WriteFile(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), c.old_mode), 0);
      }
      if (in_set) {
        FileSet files;
        ASSERT_TRUE(files.Add(path, "new").ok());
        ASSERT_TRUE(files.Commit().ok());
      } else {
        ASSERT_TRUE(WriteFileAtomically(path, "new").ok());
      }
      struct stat info;
      ASSERT_EQ(::stat(path.c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 07777, c.expected);
      EXPECT_EQ(ReadFile(path), "new");
    }
  }
  TempDir dir;
  WriteFile(dir / "target", "kept");
  ASSERT_EQ(::chmod((dir / "target").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "target", dir / "link");
  ASSERT_TRUE(WriteFileAtomically(dir / "link", "new").ok());
  struct stat info;
  ASSERT_EQ(::lstat((dir / "link").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  ::umask(umask_before);
}

// A symlink planted under the very name of the temporary file, between the choice of the name and
// the create (the create is wrapped to plant it first): the create refuses it and takes another
// name, and nothing is written through the link.
TEST(WriteFileAtomically, PlantedSymlinkAtTheTemporaryNameIsNotFollowed) {
  TempDir dir;
  WriteFile(dir / "victim", "keep me");
  std::vector<std::string> planted;
  {
    ScopedFileWriteCalls race({.open = [&](const char* path, int flags, mode_t mode) {
      if (planted.empty()) {
        planted.push_back(path);
        std::filesystem::create_symlink(dir / "victim", path);
      }
      return ::open(path, flags, mode);
    }});
    ASSERT_TRUE(WriteFileAtomically(dir / "out.txt", "new").ok());
  }
  ASSERT_EQ(planted.size(), 1u);
  EXPECT_EQ(ReadFile(dir / "victim"), "keep me");
  EXPECT_EQ(ReadFile(dir / "out.txt"), "new");
  EXPECT_TRUE(std::filesystem::is_symlink(planted[0]));  // not ours: left alone
  // The name earlier versions used, planted beforehand, is never written through either.
  const auto old_name = dir / ("out.txt.tmp-" + std::to_string(::getpid()));
  std::filesystem::create_symlink(dir / "victim", old_name);
  ASSERT_TRUE(WriteFileAtomically(dir / "out.txt", "newer").ok());
  EXPECT_EQ(ReadFile(dir / "victim"), "keep me");
  EXPECT_EQ(ReadFile(dir / "out.txt"), "newer");
}

TEST(WriteFileAtomically, RefusesAFolderOrAFifoInThePlaceOfTheFile) {
  TempDir dir;
  std::filesystem::create_directory(dir / "folder.txt");
  ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
  for (const auto& [name, kind] : {std::pair{"folder.txt", "a folder"}, {"fifo.txt", "a FIFO"}}) {
    const Status status = WriteFileAtomically(dir / name, "x");
    ASSERT_FALSE(status.ok()) << name;
    EXPECT_TRUE(Contains(status.message(), (dir / name).string() + "\" is " + kind +
                                               ", not a regular file; it was not replaced"))
        << status.message();
    EXPECT_EQ(status.kind(), StatusKind::kNotRegularFile) << name;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.txt"));
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.txt"));
  EXPECT_EQ(ListFiles(dir.path()), "");
}

// A write removes the temporary files a killed write of the same file left, and nothing else.
TEST(WriteFileAtomically, RemovesStaleTemporaryFilesOfItsOwnNaming) {
  TempDir dir;
  const std::string dead = std::to_string(DeadProcessId());
  const std::string alive = std::to_string(::getpid());
  const char* removed[] = {"out.txt.tmp-%-k3j9x0aq", "out.txt.tmp-%"};
  const char* kept[] = {
      "out.txt.tmp-@-k3j9x0aq",    // its process still runs
      "other.txt.tmp-%-k3j9x0aq",  // another file's
      "out.txt.tmp-%-K3J9X0AQ",    // not this naming
      "out.txt.tmp-%-k3j9",       "out.txt.tmp-%x", "out.txt.tmp-", "out.txt.tmp-0-k3j9x0aq",
  };
  const auto name = [&](std::string pattern) {
    if (size_t at = pattern.find('%'); at != std::string::npos) pattern.replace(at, 1, dead);
    if (size_t at = pattern.find('@'); at != std::string::npos) pattern.replace(at, 1, alive);
    return pattern;
  };
  for (const char* pattern : removed) WriteFile(dir / name(pattern), "stale");
  for (const char* pattern : kept) WriteFile(dir / name(pattern), "kept");
  std::filesystem::create_directory(dir / name("out.txt.tmp-%-aaaaaaaa"));
  WriteFile(dir / "elsewhere" / name("out.txt.tmp-%-k3j9x0aq"), "another folder");

  ASSERT_TRUE(WriteFileAtomically(dir / "out.txt", "new").ok());
  for (const char* pattern : removed) {
    EXPECT_FALSE(std::filesystem::exists(dir / name(pattern))) << name(pattern);
  }
  for (const char* pattern : kept) {
    EXPECT_EQ(ReadFile(dir / name(pattern)), "kept") << name(pattern);
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / name("out.txt.tmp-%-aaaaaaaa")));
  EXPECT_EQ(ReadFile(dir / "elsewhere" / name("out.txt.tmp-%-k3j9x0aq")), "another folder");
}

// A process killed in the middle of a write, before its rename (as a run killed at that moment):
// its temporary file stays behind, the old file is whole, and the next write removes the leftover.
TEST(WriteFileAtomically, TemporaryFileOfAKilledWriteIsRemovedByTheNext) {
  TempDir dir;
  WriteFile(dir / "Zarek8.TXT", "previous");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetFileWriteCalls({.rename = [](const char*, const char*) { return ::raise(SIGKILL); }});
    WriteFileAtomically(dir / "Zarek8.TXT", "never renamed");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string left = ListFiles(dir.path());
  EXPECT_TRUE(left.starts_with("Zarek8.TXT\nZarek8.TXT.tmp-" + std::to_string(child) + "-"))
      << left;
  EXPECT_EQ(ReadFile(dir / "Zarek8.TXT"), "previous");

  ASSERT_TRUE(WriteFileAtomically(dir / "Zarek8.TXT", "next").ok());
  EXPECT_EQ(ListFiles(dir.path()), "Zarek8.TXT\n");
  EXPECT_EQ(ReadFile(dir / "Zarek8.TXT"), "next");
}

TEST(ReadWholeFile, MissingFileNamesIt) {
  TempDir dir;
  auto contents = ReadWholeFile(dir / "nothing.here", 100);
  ASSERT_FALSE(contents.ok());
  EXPECT_EQ(contents.status().message(),
            "\"" + (dir / "nothing.here").string() + "\": file not found");
  EXPECT_EQ(contents.status().kind(), StatusKind::kNotFound);
  EXPECT_EQ(contents.status().path(), dir / "nothing.here");
}

TEST(ReadWholeFile, SizeBound) {
  TempDir dir;
  WriteFile(dir / "ten", "0123456789");
  EXPECT_EQ(ReadWholeFile(dir / "ten", 10).value(), "0123456789");
  auto contents = ReadWholeFile(dir / "ten", 9);
  ASSERT_FALSE(contents.ok());
  EXPECT_EQ(contents.status().message(),
            "\"" + (dir / "ten").string() +
                "\" is larger than 9 bytes, far more than a file of its kind holds; it was not "
                "read");
  EXPECT_EQ(contents.status().kind(), StatusKind::kTooLarge);
  EXPECT_EQ(contents.status().path(), dir / "ten");
  EXPECT_TRUE(Contains(ReadWholeFile(dir / "ten", 0).status().message(), "is larger than 0 bytes"));
  EXPECT_TRUE(Contains(ReadWholeFile("/dev/zero", size_t{4} << 20).status().message(),
                       "\"/dev/zero\" is not a regular file"));
  // A reader that looks no further than the start takes the start of a longer file.
  EXPECT_EQ(ReadFileStart(dir / "ten", 4).value(), "0123");
  EXPECT_EQ(ReadFileStart(dir / "ten", 40).value(), "0123456789");
}

// A FIFO (nobody writing to it), a device and a folder, under their own names or through a
// symlink, are refused at once, without waiting and without reading.
TEST(ReadWholeFile, OnlyRegularFiles) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink("/dev/zero", dir / "zero");
  std::filesystem::create_symlink(dir / "fifo", dir / "to-fifo");
  WriteFile(dir / "file", "text");
  std::filesystem::create_symlink(dir / "file", dir / "to-file");
  for (const char* name : {"fifo", "folder", "zero", "to-fifo"}) {
    for (const auto& read : {ReadWholeFile(dir / name, 100), ReadFileStart(dir / name, 100)}) {
      ASSERT_FALSE(read.ok()) << name;
      EXPECT_EQ(read.status().message(), "\"" + (dir / name).string() + "\" is not a regular file");
      EXPECT_EQ(read.status().kind(), StatusKind::kNotRegularFile) << name;
    }
  }
  EXPECT_EQ(ReadWholeFile(dir / "to-file", 100).value(), "text");
}

TEST(OpenRegularFile, InAnOpenFolder) {
  TempDir dir;
  WriteFile(dir / "file", "text");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  int error = 0;
  const int fd = OpenRegularFile(folder, "file", &error);
  EXPECT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(OpenRegularFile(folder, "fifo", &error), -1);
  EXPECT_EQ(error, kNotRegularFile);
  EXPECT_EQ(OpenRegularFile(folder, "none", &error), -1);
  EXPECT_EQ(error, ENOENT);
  ::close(folder);
  EXPECT_EQ(OpenFailureMessage("/x/f", EACCES), "\"/x/f\": cannot open: Permission denied");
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
    EXPECT_EQ(testing::ReadFile(dir / "a"), "old a");
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
    const Status failed = files.Add(dir / "no-folder" / "c", "c");
    EXPECT_FALSE(failed.ok());
    EXPECT_NE(failed.message().find("no-folder"), std::string::npos);
  }
  EXPECT_EQ(ListFiles(dir.path()), "a\n");
  EXPECT_EQ(testing::ReadFile(dir / "a"), "old a");

  FileSet files;
  ASSERT_TRUE(files.Add(dir / "a", "new a").ok());
  ASSERT_TRUE(files.Add(dir / "b", "new b").ok());
  ASSERT_TRUE(files.Commit().ok());
  EXPECT_EQ(ListFiles(dir.path()), "a\nb\n");
  EXPECT_EQ(testing::ReadFile(dir / "a"), "new a");
  EXPECT_EQ(testing::ReadFile(dir / "b"), "new b");
}

// A rename that fails half way through a commit names the file it could not rename, keeps the
// files renamed before it, and leaves no temporary file once the set is gone.
TEST(FileSet, FailedRenameNamesItsFile) {
  TempDir dir;
  WriteFile(dir / "b", "old b");
  Status status;
  {
    FileSet files;
    for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(files.Add(dir / name, name).ok());
    ScopedFileWriteCalls fault({.rename = [renames = 0](const char* from, const char* to) mutable {
      if (++renames == 2) {
        errno = EXDEV;
        return -1;
      }
      return ::rename(from, to);
    }});
    status = files.Commit();
  }
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.path(), dir / "b");
  EXPECT_EQ(status.message(), "\"" + (dir / "b").string() +
                                  "\" was not replaced: Invalid cross-device link; the file is as "
                                  "it was");
  EXPECT_EQ(ListFiles(dir.path()), "a\nb\n");
  EXPECT_EQ(ReadFile(dir / "a"), "a");
  EXPECT_EQ(ReadFile(dir / "b"), "old b");
}

// Folders below a root are opened without following a link; the root, and the way to it, may be
// links. Each case lays out `root/...`, then opens a path below it.
TEST(Folder, OpensBelowTheRootWithoutFollowingALink) {
  struct Case {
    const char* name;
    const char* relative;
    bool create;
    // What the case plants below the root ("link:" a link to a folder outside, "file:" a file).
    std::vector<std::string> planted;
    StatusKind kind;                // kOk: opened
    const char* message;            // part of the failure's message
    std::vector<std::string> made;  // the folders made, below the root
  };
  const Case cases[] = {
      {"the root itself", "", false, {}, StatusKind::kOk, "", {}},
      {"folders made one by one", "a/b", true, {}, StatusKind::kOk, "", {"a", "a/b"}},
      {"a folder that exists", "a", false, {"dir:a"}, StatusKind::kOk, "", {}},
      {"a missing folder not to be made",
       "a/b",
       false,
       {"dir:a"},
       StatusKind::kNotFound,
       "a/b\": folder not found",
       {}},
      {"a link to a folder",
       "a/b",
       true,
       {"link:a"},
       StatusKind::kNotRegularFile,
       "a\" is a link, not a folder",
       {}},
      {"a link deeper down",
       "a/b/c",
       true,
       {"dir:a", "link:a/b"},
       StatusKind::kNotRegularFile,
       "a/b\" is a link, not a folder",
       {}},
      {"a file where a folder belongs",
       "a/b",
       true,
       {"file:a"},
       StatusKind::kNotRegularFile,
       "a\" is a file where a folder belongs",
       {}},
      {"a way out of the root",
       "a/../../x",
       true,
       {},
       StatusKind::kInvalidArgument,
       "leaves",
       {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, outside;
    const std::filesystem::path root = dir / "root";
    std::filesystem::create_directory(root);
    for (const std::string& planted : c.planted) {
      const size_t colon = planted.find(':');
      const std::string kind = planted.substr(0, colon);
      const std::filesystem::path path = root / planted.substr(colon + 1);
      if (kind == "dir") std::filesystem::create_directory(path);
      if (kind == "file") WriteFile(path, "x");
      if (kind == "link") std::filesystem::create_directory_symlink(outside.path(), path);
    }
    std::vector<std::filesystem::path> made;
    auto folder = Folder::Open(root, c.relative, c.create, &made);
    std::vector<std::filesystem::path> expected_made;
    for (const std::string& m : c.made) expected_made.push_back(root / m);
    EXPECT_EQ(made, expected_made);
    EXPECT_EQ(ListFiles(outside.path()), "");
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    if (c.kind == StatusKind::kOk) {
      ASSERT_TRUE(folder.ok()) << folder.status().message();
      ASSERT_TRUE(WriteFileAtomically(*folder, "f", "new").ok());
      EXPECT_EQ(ReadFile(root / c.relative / "f"), "new");
      continue;
    }
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.status().kind(), c.kind);
    EXPECT_TRUE(Contains(folder.status().message(), c.message)) << folder.status().message();
  }
}

// A root that is a link, or is reached through one, is followed: the user's own paths may pass
// through links.
TEST(Folder, TheRootMayBeALink) {
  TempDir dir;
  std::filesystem::create_directories(dir / "real" / "root");
  std::filesystem::create_directory_symlink(dir / "real", dir / "home");
  std::filesystem::create_directory_symlink(dir / "home" / "root", dir / "root");
  for (const char* root : {"home/root", "root"}) {
    SCOPED_TRACE(root);
    auto folder = Folder::Open(dir / root, "history", /*create=*/true);
    ASSERT_TRUE(folder.ok()) << folder.status().message();
    EXPECT_EQ(folder->path(), dir / root / "history");
    ASSERT_TRUE(WriteFileAtomically(*folder, std::string(1, root[0]), root).ok());
  }
  EXPECT_EQ(ListFiles(dir / "real"), "root/history/h\nroot/history/r\n");
}

// An open folder stays the folder it was: one swapped for a link after the open leads nothing
// elsewhere, neither a file written alone nor the files of a set.
TEST(Folder, AFolderSwappedForALinkAfterTheOpenChangesNothing) {
  TempDir dir, outside;
  std::filesystem::create_directories(dir / "root" / "d");
  auto folder = Folder::Open(dir / "root", "d", /*create=*/false);
  ASSERT_TRUE(folder.ok()) << folder.status().message();
  FileSet files;
  ASSERT_TRUE(files.Add(*folder, "in-set", "set").ok());
  std::filesystem::rename(dir / "root" / "d", dir / "root" / "moved");
  std::filesystem::create_directory_symlink(outside.path(), dir / "root" / "d");
  ASSERT_TRUE(WriteFileAtomically(*folder, "alone", "alone").ok());
  ASSERT_TRUE(files.Commit().ok());
  EXPECT_EQ(ListFiles(outside.path()), "");
  EXPECT_EQ(ListFiles(dir / "root"), "moved/alone\nmoved/in-set\n");
}

}  // namespace
}  // namespace korvane
