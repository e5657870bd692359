// `korvane-cli screen` when the file system misbehaves: folders that take no file, special files
// and symlinks where files belong, unreadable series, runs side by side and runs killed midway.
// Each run must end with a clear message and the documented exit code, leave every file whole
// (the previous one or the new one), and never write through a link.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/file_io.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/run_cli.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::CliResult;
using testing::ListFiles;
using testing::MarketFixture;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

const fs::path kExpected = korvane::testing::ScreeningMarketResultsFile();

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every temporary file of a write below `root`.
std::string Temporaries(const fs::path& root) {
  std::string found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (Contains(entry.path().filename().string(), ".tmp-")) found += entry.path().string() + "\n";
  }
  return found;
}

// The market of the end-to-end screening with its settings; the runs' output is kept apart.
class ScreenFaults : public ::testing::Test {
 protected:
  ScreenFaults() {
    testing::WriteScreeningMarket(m_);
    WriteFile(m_.workdir() / "Zarek8Env.csv", testing::ScreeningMarketSettingsFile());
  }

  CliResult Screen(std::vector<std::string> more = {}) {
    std::vector<std::string> args{"screen", "-C", m_.workdir().string()};
    args.insert(args.end(), more.begin(), more.end());
    return testing::RunCli(scratch_.path(), args);
  }
  fs::path Work(const char* name) const { return m_.workdir() / name; }
  fs::path Data(const char* name) const { return m_.data() / name; }

  MarketFixture m_;
  TempDir scratch_;
};

// A working directory that takes no file: the message names the results file, exit 1, the
// previous results stay whole and nothing else is left behind.
TEST_F(ScreenFaults, ReadOnlyWorkingDirectory) {
  ASSERT_EQ(Screen().exit_code, 0);  // the work file is there as after any run
  WriteFile(Work("Zarek8.TXT"), "previous results\r\n");
  const std::string before = ListFiles(m_.workdir());
  fs::permissions(m_.workdir(), fs::perms::owner_read | fs::perms::owner_exec);
  if (testing::CanWriteDespitePermissions(m_.workdir())) {
    fs::permissions(m_.workdir(), fs::perms::owner_all);
    GTEST_SKIP() << "this user writes into read-only folders (root); the injected failures of "
                    "screening_run_test and file_io_test stand for this case";
  }
  const CliResult r = Screen({"--save-settings"});
  fs::permissions(m_.workdir(), fs::perms::owner_all);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, "\"" + Work("Zarek8.TXT").string() +
                                  "\" was not written: no new "
                                  "file can be made in \"" +
                                  m_.workdir().string() + "\": Permission denied"))
      << r.err;
  EXPECT_TRUE(Contains(r.err, "Zarek8Env.csv\" was not written")) << r.err;
  EXPECT_EQ(ReadFile(Work("Zarek8.TXT")), "previous results\r\n");
  EXPECT_EQ(ListFiles(m_.workdir()), before);
}

// A data directory that takes no file: error 75 names the work file and says the run screened the
// list it built; the results are those of a run that could write it; exit 1.
TEST_F(ScreenFaults, ReadOnlyDataDirectory) {
  WriteFile(Data("KENKUBUN.TBL"), testing::EncodeStockEntry(2001, "Stale"));
  fs::permissions(m_.data(), fs::perms::owner_read | fs::perms::owner_exec);
  if (testing::CanWriteDespitePermissions(m_.data())) {
    fs::permissions(m_.data(), fs::perms::owner_all);
    GTEST_SKIP() << "this user writes into read-only folders (root); see WorkFileIsAFolder";
  }
  const std::string before = ListFiles(m_.data());
  const CliResult r = Screen();
  fs::permissions(m_.data(), fs::perms::owner_all);
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, "エラー番号　 75")) << r.err;
  EXPECT_TRUE(Contains(r.err, "KENKUBUN.TBL\" was not written")) << r.err;
  EXPECT_TRUE(Contains(r.err, "this run screens the 9 stocks it listed all the same")) << r.err;
  EXPECT_EQ(ReadFile(Work("Zarek8.TXT")), ReadFile(kExpected));
  EXPECT_EQ(ListFiles(m_.data()), before);
}

// The same when a folder stands where the work file belongs, which no user can write over.
TEST_F(ScreenFaults, WorkFileIsAFolder) {
  fs::create_directory(Data("KENKUBUN.TBL"));
  const CliResult r = Screen();
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_TRUE(Contains(r.err, "エラー番号　 75")) << r.err;
  EXPECT_TRUE(Contains(r.err, "KENKUBUN.TBL\" is a folder, not a regular file")) << r.err;
  EXPECT_TRUE(Contains(r.err, "this run screens the 9 stocks it listed all the same")) << r.err;
  EXPECT_EQ(ReadFile(Work("Zarek8.TXT")), ReadFile(kExpected));
  EXPECT_TRUE(fs::is_directory(Data("KENKUBUN.TBL")));
  EXPECT_EQ(Temporaries(m_.workdir()), "");
}

// The reference series decides the screening date: cut inside a bar, the run does not start; cut
// at a bar or emptied, it runs with a warning naming the file.
TEST_F(ScreenFaults, CutReferenceSeries) {
  const std::string whole = ReadFile(Data("d/1/d1001"));
  ASSERT_EQ(whole.size() % 26, 0u);
  const std::string root = m_.workdir().string();
  const struct {
    size_t size;
    int exit_code;
    const char* message;
  } cases[] = {
      {whole.size() - 13, 2, "\"@/data/d/1/d1001\" ends inside a bar"},
      {26, 0, "warning: \"@/data/d/1/d1001\" holds 1 of 300 bars"},
      {0, 0, "warning: \"@/data/d/1/d1001\" holds 0 of 300 bars"},
  };
  for (const auto& c : cases) {
    WriteFile(Data("d/1/d1001"), whole.substr(0, c.size));
    WriteFile(Work("Zarek8.TXT"), "previous results\r\n");
    const CliResult r = Screen();
    std::string message = c.message;
    message.replace(message.find('@'), 1, root);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.size << ": " << r.err;
    EXPECT_TRUE(Contains(r.err, message)) << r.err;
    if (c.exit_code == 2) {
      EXPECT_EQ(ReadFile(Work("Zarek8.TXT")), "previous results\r\n");
    }
  }
  WriteFile(Data("d/1/d1001"), whole);
}

// A FIFO (nobody writing to it) or a link to an endless device where an input belongs: a message
// naming the file at once, never a hang, never a read without end; the previous results stay when
// the run cannot start.
TEST_F(ScreenFaults, SpecialFilesInPlaceOfFiles) {
  const struct {
    const char* file;  // below the working directory
    int exit_code;
    const char* message;  // part of stderr; "" when the run writes its results
  } cases[] = {
      {"data/date.day", 2, "calendar file \"@/data/date.day\" is not a regular file"},
      {"data/DATE.WEK", 2, "calendar file \"@/data/DATE.WEK\" is not a regular file"},
      {"data/d/1/d1001", 2,
       "the series of the reference index 1001 cannot be read: \"@/data/d/1/d1001\" is not a "
       "regular file"},
      {"driver", 2, "\"@/driver\" is not a regular file"},
      {"Zarek8Env.csv", 2, "\"@/Zarek8Env.csv\" is not a regular file"},
      {"data/T1Code.Tbl", 1, "\"@/data/T1Code.Tbl\" is not a regular file"},
      {"data/INDEX8", 1, "\"@/data/INDEX8\" is not a regular file"},
      {"data/d/8/d8306", 3, "warning: \"@/data/d/8/d8306\" is not a regular file"},
  };
  const std::string root = m_.workdir().string();
  for (const auto& c : cases) {
    for (const bool fifo : {true, false}) {
      const fs::path path = m_.workdir() / c.file;
      const fs::path saved = scratch_.path() / "saved";
      fs::rename(path, saved);
      if (fifo) {
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
      } else {
        fs::create_symlink("/dev/zero", path);
      }
      WriteFile(Work("Zarek8.TXT"), "previous results\r\n");
      const CliResult r = Screen();
      fs::remove(path);
      fs::rename(saved, path);
      std::string message = c.message;
      message.replace(message.find('@'), 1, root);
      EXPECT_EQ(r.exit_code, c.exit_code) << c.file << " " << fifo << ": " << r.err;
      EXPECT_TRUE(Contains(r.err, message)) << r.err;
      // A code table that cannot be read lists no stock: the run writes nothing either.
      if (c.exit_code == 2 || std::string(c.file) == "data/T1Code.Tbl") {
        EXPECT_EQ(ReadFile(Work("Zarek8.TXT")), "previous results\r\n") << c.file;
      } else {
        EXPECT_TRUE(ReadFile(Work("Zarek8.TXT")).starts_with(" 20240112 \r\n")) << c.file;
      }
    }
  }
}

// The results file itself: a FIFO is refused and left as it was (exit 1); a symlink to a device is
// replaced by the results file, the device never written.
TEST_F(ScreenFaults, SpecialFileInPlaceOfTheResults) {
  ASSERT_EQ(::mkfifo(Work("Zarek8.TXT").c_str(), 0644), 0);
  CliResult r = Screen();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(Contains(r.err, "\"" + Work("Zarek8.TXT").string() +
                                  "\" is a FIFO, not a regular file; it was not replaced"))
      << r.err;
  EXPECT_TRUE(fs::is_fifo(Work("Zarek8.TXT")));
  fs::remove(Work("Zarek8.TXT"));

  fs::create_symlink("/dev/full", Work("Zarek8.TXT"));
  r = Screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(fs::is_symlink(Work("Zarek8.TXT")));
  EXPECT_EQ(ReadFile(Work("Zarek8.TXT")), ReadFile(kExpected));

  // show reads a regular file only.
  fs::remove(Work("Zarek8.TXT"));
  ASSERT_EQ(::mkfifo(Work("Zarek8.TXT").c_str(), 0644), 0);
  r = testing::RunCli(scratch_.path(), {"show", Work("Zarek8.TXT").string()});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_TRUE(Contains(r.err, "Zarek8.TXT\" is not a regular file")) << r.err;
}

// Series files that cannot be read, or were cut short, and a series folder that cannot be read:
// each named once on stderr, and the run goes on to its results, ending with exit status 3 since a
// stock that would have passed may be missing.
TEST_F(ScreenFaults, UnreadableAndTruncatedSeries) {
  fs::remove(Data("w/7/w7974"));
  fs::create_directory(Data("w/7/w7974"));  // no user can read a folder as a file
  const std::string cut = ReadFile(Data("d/1/d1301"));
  WriteFile(Data("d/1/d1301"), cut.substr(0, 4000));
  fs::remove_all(Data("d/8"));  // 8306's daily folder
  WriteFile(Data("d/8"), "a file where the folder belongs");
  const CliResult r = Screen();
  EXPECT_EQ(r.exit_code, 3) << r.err;
  const std::string warnings[] = {
      "warning: \"" + Data("w/7/w7974").string() + "\" is not a regular file\n",
      "warning: \"" + Data("d/1/d1301").string() + "\" ends inside a bar (4000 bytes",
      "warning: folder \"" + Data("d/8").string() +
          "\" cannot be read (Not a directory); every series file in it reads as having no "
          "bars\n",
      "warning: 3 series problems named above: the stocks concerned were screened on what could "
      "be read, so a stock that would have passed may be missing from the results (exit status "
      "3)",
  };
  for (const std::string& warning : warnings) EXPECT_TRUE(Contains(r.err, warning)) << r.err;
  size_t lines = 0;
  for (size_t at = r.err.find("warning:"); at != std::string::npos;
       at = r.err.find("warning:", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 4u) << r.err;
  // 1301 now ends at bar 153 and 8306 has no daily bars: only 7203 passes.
  EXPECT_TRUE(ReadFile(Work("Zarek8.TXT")).starts_with(" 20240112 \r\n 1 \r\n"));
}

// A series file cut at a bar boundary, or emptied, reads as zeros past its end like a missing one,
// but the files always hold 300 bars: it is named, and the run ends with exit status 3.
TEST_F(ScreenFaults, SeriesCutAtABarOrEmptied) {
  const std::string whole = ReadFile(Data("d/7/d7203"));
  for (const size_t bars : {size_t{0}, size_t{100}, size_t{299}}) {
    WriteFile(Data("d/7/d7203"), whole.substr(0, bars * 26));
    const CliResult r = Screen();
    EXPECT_EQ(r.exit_code, 3) << bars << ": " << r.err;
    EXPECT_TRUE(Contains(r.err, "warning: \"" + Data("d/7/d7203").string() + "\" holds " +
                                    std::to_string(bars) +
                                    " of 300 bars: it was cut short or "
                                    "emptied"))
        << r.err;
    EXPECT_TRUE(Contains(r.err, "warning: 1 series problem named above")) << r.err;
  }
  WriteFile(Data("d/7/d7203"), whole);
  EXPECT_EQ(Screen().exit_code, 0);
}

TEST_F(ScreenFaults, SeriesFolderWithoutPermission) {
  fs::permissions(Data("d/8"), fs::perms::none);
  if (::access(Data("d/8").c_str(), R_OK) == 0) {
    fs::permissions(Data("d/8"), fs::perms::owner_all);
    GTEST_SKIP() << "this user reads folders whatever their permissions say (root)";
  }
  const CliResult r = Screen();
  fs::permissions(Data("d/8"), fs::perms::owner_all);
  EXPECT_EQ(r.exit_code, 3) << r.err;
  EXPECT_TRUE(Contains(
      r.err, "warning: folder \"" + Data("d/8").string() + "\" cannot be read (Permission denied)"))
      << r.err;
}

// Symlinks planted at the work file, at the results file and at the names earlier versions gave
// their temporary files: no write goes through any of them.
TEST_F(ScreenFaults, PlantedSymlinksRedirectNoWrite) {
  WriteFile(scratch_.path() / "victim", "keep me");
  const fs::path victim = scratch_.path() / "victim";
  fs::create_symlink(victim, Data("KENKUBUN.TBL"));
  fs::create_symlink(victim, Work("Zarek8.TXT"));
  // The next process ids, as a run would have named its temporary files.
  pid_t next = ::getpid();
  if (std::ifstream last("/proc/sys/kernel/ns_last_pid"); last) last >> next;
  for (pid_t pid = next + 1; pid <= next + 200; ++pid) {
    fs::create_symlink(victim, Work(("Zarek8.TXT.tmp-" + std::to_string(pid)).c_str()));
    fs::create_symlink(victim, Data(("KENKUBUN.TBL.tmp-" + std::to_string(pid)).c_str()));
  }
  const CliResult r = Screen();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(victim), "keep me");
  EXPECT_FALSE(fs::is_symlink(Data("KENKUBUN.TBL")));
  EXPECT_FALSE(fs::is_symlink(Work("Zarek8.TXT")));
  EXPECT_EQ(ReadFile(Work("Zarek8.TXT")), ReadFile(kExpected));
}

// ---------------------------------------------------------------------------------------------
// Runs side by side and runs killed midway, on a generated market large enough for a run to take
// a while.

class SampleMarket : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    market_ = new TempDir;
    const CliResult r = testing::RunCli(
        market_->path(), {"sample-data", (market_->path() / "m").string(), "--stocks", "1500"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  static void TearDownTestSuite() {
    delete market_;
    market_ = nullptr;
  }
  static fs::path DataDir() { return market_->path() / "m" / "data"; }

  // A working directory on the market whose settings choose `universe`.
  fs::path Workdir(const std::string& name, int universe) {
    const fs::path dir = scratch_ / name;
    WriteFile(dir / "driver", "\"" + DataDir().string() + "/\"\r\n");
    WriteFile(dir / "Zarek8Env.csv",
              "0,0,0,0,0,0,0,0,0,0\r\n"
              "\"0\",\"30\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\",\"10\",\"5\",\"25\",\"9\",\"3\","
              "\"3\",\"0\",\"20\"\r\n0,0\r\n0\r\n0\r\n" +
                  std::to_string(universe) + ",\"\"\r\n");
    return dir;
  }
  pid_t Start(const fs::path& workdir) {
    return testing::StartCli({"screen", "-C", workdir.string()}, workdir / "cli.out",
                             workdir / "cli.out");
  }
  // Runs alone to the end: the results file and the work file it leaves.
  std::pair<std::string, std::string> Alone(const fs::path& workdir) {
    const CliResult r = testing::RunCli(workdir, {"screen", "-C", workdir.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return {ReadFile(workdir / "Zarek8.TXT"), ReadFile(DataDir() / "KENKUBUN.TBL")};
  }

  static TempDir* market_;
  TempDir scratch_;
};
TempDir* SampleMarket::market_ = nullptr;

// Two runs at once in one working directory: both end well and the results file is whole.
TEST_F(SampleMarket, TwoRunsInOneWorkingDirectory) {
  const fs::path work = Workdir("w", 0);
  const std::string alone = Alone(work).first;
  ASSERT_TRUE(alone.starts_with(" 20"));
  for (int round = 0; round < 10; ++round) {
    fs::remove(work / "Zarek8.TXT");
    const pid_t a = Start(work), b = Start(work);
    EXPECT_EQ(testing::WaitCli(a), 0) << ReadFile(work / "cli.out");
    EXPECT_EQ(testing::WaitCli(b), 0);
    EXPECT_EQ(ReadFile(work / "Zarek8.TXT"), alone) << round;
  }
  EXPECT_EQ(Temporaries(work) + Temporaries(DataDir()), "");
}

// Two runs at once on one market from two working directories, with different universes: each
// screens its own universe, exactly as when it runs alone, and the work file ends whole.
TEST_F(SampleMarket, TwoRunsOnOneMarketWithDifferentUniverses) {
  const fs::path all = Workdir("all", 0), prime = Workdir("prime", 2);
  const auto [alone_all, list_all] = Alone(all);
  const auto [alone_prime, list_prime] = Alone(prime);
  ASSERT_NE(alone_all, alone_prime);
  for (int round = 0; round < 30; ++round) {
    fs::remove(all / "Zarek8.TXT");
    fs::remove(prime / "Zarek8.TXT");
    const pid_t a = Start(all), b = Start(prime);
    EXPECT_EQ(testing::WaitCli(a), 0) << ReadFile(all / "cli.out");
    EXPECT_EQ(testing::WaitCli(b), 0) << ReadFile(prime / "cli.out");
    EXPECT_EQ(ReadFile(all / "Zarek8.TXT"), alone_all) << round;
    EXPECT_EQ(ReadFile(prime / "Zarek8.TXT"), alone_prime) << round;
    const std::string list = ReadFile(DataDir() / "KENKUBUN.TBL");
    EXPECT_TRUE(list == list_all || list == list_prime) << round;
  }
  EXPECT_EQ(Temporaries(all) + Temporaries(prime) + Temporaries(DataDir()), "");
}

// A run killed at a random moment leaves the previous results file or the new one, whole, and the
// work file whole too; the next run leaves no temporary file behind, one that a write killed before
// its rename left included.
TEST_F(SampleMarket, RunKilledAtARandomMoment) {
  const fs::path work = Workdir("w", 0);
  const std::string previous_results = Alone(Workdir("other", 9)).first;
  const std::string previous_list = ReadFile(DataDir() / "KENKUBUN.TBL");
  const auto started = std::chrono::steady_clock::now();
  const auto [results, list] = Alone(work);
  const auto run_time = std::chrono::steady_clock::now() - started;
  ASSERT_NE(results, previous_results);

  const unsigned seed = std::random_device()();
  std::mt19937 random(seed);
  std::uniform_int_distribution<long long> delay(
      0, std::chrono::duration_cast<std::chrono::microseconds>(run_time).count());
  for (int round = 0; round < 10; ++round) {
    WriteFile(work / "Zarek8.TXT", previous_results);
    WriteFile(DataDir() / "KENKUBUN.TBL", previous_list);
    const pid_t run = Start(work);
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(run, SIGKILL);
    testing::WaitCli(run);
    const std::string now = ReadFile(work / "Zarek8.TXT");
    EXPECT_TRUE(now == previous_results || now == results) << "seed " << seed << " " << round;
    const std::string now_list = ReadFile(DataDir() / "KENKUBUN.TBL");
    EXPECT_TRUE(now_list == previous_list || now_list == list) << "seed " << seed << " " << round;
  }

  // A write killed between its sync and its rename, as `strace -e inject=rename:signal=SIGKILL`
  // does it: its temporary file stays behind until the next run.
  const pid_t killed = ::fork();
  ASSERT_GE(killed, 0);
  if (killed == 0) {
    SetFileWriteCalls({.rename = [](const char*, const char*) { return ::raise(SIGKILL); }});
    WriteFileAtomically(work / "Zarek8.TXT", previous_results);
    ::_exit(0);
  }
  ASSERT_EQ(testing::WaitCli(killed), -SIGKILL);
  ASSERT_NE(Temporaries(work), "");

  const CliResult r = testing::RunCli(work, {"screen", "-C", work.string()});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(ReadFile(work / "Zarek8.TXT"), results);
  EXPECT_EQ(Temporaries(work) + Temporaries(DataDir()), "");
}

}  // namespace
}  // namespace korvane
