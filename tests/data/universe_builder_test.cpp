/*
 * Tests BuildUniverse, which turns a choice number into a list of stock records. Choice 0 scans
 * the INDEX files, choices 1 to 12 and 14 read a code table, and 13 reads a fund file INPTMP plus
 * the text in the work directory. Each code is looked up only in its own slot, and each record
 * found is reported through the progress callback. The records are then written to KENKUBUN.TBL in
 * the data directory. Failures go through the failure callback with a number, title, message and
 * detail. Build checks after each run that the result's entries match the work file whenever it
 * was written.
 */
#include "data/universe_builder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "base/cp932.h"
#include "tests/support/file_faults.h"
#include "tests/support/series_file.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::EncodeStockEntry;
using testing::ListFiles;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// kNotFoundMessage goes with errors 53 and 76, and kReadFailedMessage with errors 13, 75 and 5.
constexpr char kNotFoundMessage[] =
    "検索対象の銘柄ファイルがありません。\n\rもう一度選択し直して下さい。";
constexpr char kReadFailedMessage[] =
    "読み込み中にエラーが発生しました。\n\rもう一度読み込みして下さい。";

// Names are stored in CP932; value() requires the text to be encodable.
std::string Sjis(const std::string& utf8) { return EncodeCp932(utf8).value(); }

// The work file bytes of the given (code, name) records.
std::string Records(const std::vector<std::pair<float, std::string>>& entries) {
  std::string bytes;
  for (const auto& [code, name] : entries) bytes += EncodeStockEntry(code, Sjis(name));
  return bytes;
}

// The float's bytes in machine order, for placing codes at raw offsets of a fund file.
std::string FloatBytes(float value) {
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

class UniverseTest : public ::testing::Test {
 protected:
  struct Outcome {
    UniverseResult result;
    std::vector<std::string> progress;
    std::vector<UniverseFailure> failures;
    // file reads the result's path even when writing failed, so it then shows the old contents.
    std::string file;   // the work file's bytes after the build
    std::string built;  // the records of the universe built, as bytes
  };

  UniverseTest() {
    std::filesystem::create_directories(data_dir());
    std::filesystem::create_directories(work_dir());
  }

  std::filesystem::path data_dir() const { return root_ / "data"; }
  std::filesystem::path work_dir() const { return root_ / "work"; }

  // Puts a record into slot `record` of INDEX + digit, growing the file as far as needed.
  void PutSlot(int digit, int record, float code, const std::string& name_utf8) {
    PutRawSlot(digit, record, EncodeStockEntry(code, Sjis(name_utf8)));
  }
  void PutRawSlot(int digit, int record, const std::string& bytes) {
    std::string& file = index_[digit];
    // Growing with zero bytes leaves every new slot empty. index_ keeps the whole file, so earlier
    // slots survive each rewrite.
    if (file.size() < record * 20u) file.resize(record * 20u, '\0');
    file.replace((record - 1) * 20u, 20, bytes);
    WriteFile(data_dir() / IndexFileName(digit), file);
  }

  Outcome Build(int choice, const std::string& my_fund = "") {
    Outcome out;
    UniverseCallbacks callbacks;
    callbacks.progress = [&out](const std::string& line) { out.progress.push_back(line); };
    callbacks.failure = [&out](const UniverseFailure& f) { out.failures.push_back(f); };
    DataDir data(data_dir());
    out.result = BuildUniverse(data, work_dir(), {choice, my_fund}, callbacks);
    out.file = ReadFile(out.result.file);
    // The universe built is the one the work file holds.
    std::string built;
    for (const StockEntry& entry : out.result.entries) built += entry.ToBytes();
    // count must equal the number of entries returned.
    EXPECT_EQ(static_cast<int>(out.result.entries.size()), out.result.count);
    if (out.result.file_status.ok()) {
      EXPECT_EQ(built, out.file);
    }
    out.built = built;
    return out;
  }

  TempDir root_;
  std::map<int, std::string> index_;
};

TEST_F(UniverseTest, EveryChoiceReadsItsOwnTable) {
  const struct {
    int choice;
    const char* table;
  } cases[] = {
      {1, "T0Code.Tbl"},  {2, "T1Code.Tbl"},   {3, "T2Code.Tbl"},   {4, "O0Code.Tbl"},
      {5, "T3Code.Tbl"},  {6, "O2Code.Tbl"},   {7, "M0Code.Tbl"},   {8, "TENCode.Tbl"},
      {9, "225Code.Tbl"}, {10, "300Code.Tbl"}, {11, "SHNCode.Tbl"}, {12, "KARAURI.Tbl"},
      {14, "T0Code.Tbl"},
  };
  // Each table lists one code of its own: 1301 + its place in this list.
  std::map<std::string, float> code_of;
  for (const auto& c : cases) {
    // Choices 1 and 14 share T0Code.Tbl, so it is written once. Codes follow first appearance from
    // 1301, and slot code - 1000 of INDEX1 (1301 is record 301) is the one the code is looked up
    // in.
    if (code_of.count(c.table)) continue;
    const float code = 1301.0f + static_cast<float>(code_of.size());
    code_of[c.table] = code;
    // The record's name is its table's name, so the work file shows which table was read.
    PutSlot(1, static_cast<int>(code) - 1000, code, c.table);
    WriteFile(data_dir() / c.table, std::to_string(static_cast<int>(code)) + "\r\n");
  }
  for (const auto& c : cases) {
    const Outcome out = Build(c.choice);
    EXPECT_EQ(out.file, Records({{code_of[c.table], c.table}})) << c.choice;
    EXPECT_EQ(out.result.count, 1);
    EXPECT_TRUE(out.failures.empty()) << c.choice;
  }
}

TEST_F(UniverseTest, TableCodesAreTakenFromTheirOwnSlotsOnly) {
  PutSlot(7, 203, 7203, "トヨタ自動車");
  PutSlot(7, 204, 7999, "Misplaced");  // the slot of 7204 holds another code
  PutSlot(6, 1000, 7000, "Seven Thousand");
  PutSlot(7, 1, 7001, "Seven Zero One");
  // 7202 is an empty slot, 7999's slot lies beyond the end of INDEX7, INDEX9 does not exist; empty
  // items and codes of 0 or below are passed over.
  WriteFile(data_dir() / "T1Code.Tbl",
            "7203,7204, 7202\r\n7203\r\n\r\n 7000 ,,0,-5\r\n\"7001\",9001\r\n7999,");
  // Expected: 7204 (slot holds 7999), 7202 (empty), 9001 (INDEX9 missing) and 7999 (past the end)
  // are each skipped. The repeated 7203 is kept twice. The padded " 7000 " and the quoted "7001"
  // are both accepted.
  const Outcome out = Build(2);
  EXPECT_EQ(out.file, Records({{7203, "トヨタ自動車"},
                               {7203, "トヨタ自動車"},
                               {7000, "Seven Thousand"},
                               {7001, "Seven Zero One"}}));
  // Each line shows the running count, the code and the whole stored name field. That field pads
  // names with spaces to 16 bytes, so a name of six double-byte characters shows four spaces.
  EXPECT_EQ(out.progress, (std::vector<std::string>{
                              "銘柄数: 1  銘柄 7203 トヨタ自動車    ",
                              "銘柄数: 2  銘柄 7203 トヨタ自動車    ",
                              "銘柄数: 3  銘柄 7000 Seven Thousand  ",
                              "銘柄数: 4  銘柄 7001 Seven Zero One  ",
                          }));
  EXPECT_EQ(out.result.count, 4);
  EXPECT_FALSE(out.result.failed);
  EXPECT_TRUE(out.failures.empty());
  // Skipped codes create no INDEX files, and nothing is written to the work directory.
  EXPECT_EQ(ListFiles(data_dir()), "INDEX6\nINDEX7\nKENKUBUN.TBL\nT1Code.Tbl\n");
  EXPECT_EQ(ListFiles(work_dir()), "");
}

TEST_F(UniverseTest, ChoiceZeroTakesEveryNonEmptySlotAsItIs) {
  // Name bytes with a zero, 0xff and a lone lead byte must be copied as they are.
  const std::string odd_name = EncodeStockEntry(4444, std::string("\x82\xa0\0\xff\x81", 5));
  PutSlot(1, 1, 1001, "日経平均");  // an index code below 1301
  PutRawSlot(1, 5, odd_name);       // a code that does not belong to its slot
  PutSlot(1, 301, 1301, "極洋");
  PutSlot(7, 203, 7203, "トヨタ自動車");
  WriteFile(data_dir() / "INDEX7", index_[7] + EncodeStockEntry(7204, "Cut").substr(0, 12));
  PutSlot(9, 1000, 10000, "Last");
  PutSlot(9, 1001, 10001, "Past the slots");
  const Outcome out = Build(0);
  // Records are kept in file then slot order, even a code below 1301 and one that does not match
  // its slot. The 12-byte tail of INDEX7 and slot 1001 of INDEX9 are left out.
  EXPECT_EQ(out.file, Records({{1001, "日経平均"}}) + odd_name +
                          Records({{1301, "極洋"}, {7203, "トヨタ自動車"}, {10000, "Last"}}));
  ASSERT_EQ(out.progress.size(), 5u);
  EXPECT_EQ(out.progress[4], "銘柄数: 5  銘柄 10000 Last            ");
  EXPECT_TRUE(out.failures.empty());
  EXPECT_EQ(ListFiles(data_dir()), "INDEX1\nINDEX7\nINDEX9\nKENKUBUN.TBL\n");
}

TEST_F(UniverseTest, MyFundRecordsStartOneByteBeforeEachFortieth) {
  PutSlot(9, 613, 9613, "NTTデータ");
  PutSlot(1, 301, 1301, "ABCDEFGHIJKLMNOP");
  PutSlot(6, 1000, 7000, "Seven Thousand");
  // Record k at offset 40k - 1: 9613, 0, 1301, 9999 (no such stock), 9613 again, then a record
  // whose code is cut off by the end of the file. Offset 0 holds 7000, which is no record.
  std::string bytes(241, '\0');
  const float codes[] = {9613, 0, 1301, 9999, 9613, 7000};
  // Record k's code is at offset 40k - 1. Writing record 6 at 239 grows the string to 243 bytes,
  // so the resize back to 241 leaves that code 2 bytes short.
  for (int k = 1; k <= 6; ++k) bytes.replace(40 * k - 1, 4, FloatBytes(codes[k - 1]));
  bytes.replace(0, 4, FloatBytes(7000));
  bytes.resize(241);
  WriteFile(work_dir() / "INPTMP12", bytes);

  // The text "12" names INPTMP12. Codes 0 and 9999, the first 4 bytes, and the cut sixth record
  // give no records.
  const Outcome out = Build(13, "12");
  EXPECT_EQ(out.file,
            Records({{9613, "NTTデータ"}, {1301, "ABCDEFGHIJKLMNOP"}, {9613, "NTTデータ"}}));
  // Choice 13 shows the first 10 characters of the name.
  EXPECT_EQ(out.progress, (std::vector<std::string>{
                              "銘柄数: 1  銘柄 9613 NTTデータ    ",
                              "銘柄数: 2  銘柄 1301 ABCDEFGHIJ",
                              "銘柄数: 3  銘柄 9613 NTTデータ    ",
                          }));
  EXPECT_TRUE(out.failures.empty());
  EXPECT_EQ(ListFiles(work_dir()), "INPTMP12\n");
  EXPECT_EQ(ListFiles(data_dir()), "INDEX1\nINDEX6\nINDEX9\nKENKUBUN.TBL\n");
}

TEST_F(UniverseTest, EmptyMyFundTextNamesInptmp) {
  PutSlot(1, 301, 1301, "Kyokuyo");
  // With an empty text the file is plain INPTMP; its one record's code sits at offset 39.
  WriteFile(work_dir() / "INPTMP", std::string(39, '\0') + FloatBytes(1301));
  const Outcome out = Build(13, "");
  EXPECT_EQ(out.file, Records({{1301, "Kyokuyo"}}));
  EXPECT_TRUE(out.failures.empty());
}

TEST_F(UniverseTest, MyFundTextThatIsNotDigitsOrAMissingFileGivesError53) {
  PutSlot(1, 301, 1301, "Kyokuyo");
  const std::string fund = std::string(39, '\0') + FloatBytes(1301);
  // Files these texts would name if they reached the file system.
  for (const char* name : {"INPTMP 12", "INPTMPabc", "INPTMP12 "})
    WriteFile(work_dir() / name, fund);
  const std::string work_files = ListFiles(work_dir());
  // Only plain ASCII digits name a file, so the planted INPTMP files with spaces or letters are
  // never read. "7" names INPTMP7, which is missing. Each case is error 53 and empties the work
  // file.
  for (const char* text : {" 12", "abc", "12 ", "../INPTMP12", "１２", "-1", "1.5", "7"}) {
    // One old record is put back before each build, so an empty file afterwards shows it was
    // rewritten.
    WriteFile(data_dir() / "KENKUBUN.TBL", EncodeStockEntry(1301, "Old"));
    const Outcome out = Build(13, text);
    EXPECT_EQ(out.file, "") << text;
    EXPECT_EQ(out.result.count, 0);
    ASSERT_EQ(out.failures.size(), 1u) << text;
    EXPECT_EQ(out.failures[0].number, 53);
    EXPECT_EQ(out.failures[0].title, "エラー番号　 53");
    EXPECT_EQ(out.failures[0].message, kNotFoundMessage);
    EXPECT_EQ(ListFiles(work_dir()), work_files) << text;  // nothing created
  }
  EXPECT_EQ(ListFiles(data_dir()), "INDEX1\nKENKUBUN.TBL\n");
}

TEST_F(UniverseTest, MissingCodeTableGivesError53AndAnEmptyWorkFile) {
  PutSlot(7, 203, 7203, "Toyota");
  WriteFile(data_dir() / "KENKUBUN.TBL", Records({{7203, "Toyota"}, {7203, "Toyota"}}));
  // The missing table still empties the work file, though it held two records before.
  const Outcome out = Build(5);
  EXPECT_EQ(out.file, "");
  EXPECT_TRUE(out.result.failed);
  ASSERT_EQ(out.failures.size(), 1u);
  EXPECT_EQ(out.failures[0].number, 53);
  EXPECT_EQ(out.failures[0].title, "エラー番号　 53");
  EXPECT_EQ(out.failures[0].message, kNotFoundMessage);
  EXPECT_NE(out.failures[0].detail.find("T3Code.Tbl"), std::string::npos);
  EXPECT_EQ(ListFiles(data_dir()), "INDEX7\nKENKUBUN.TBL\n");
}

TEST_F(UniverseTest, MissingDataDirectoryGivesError76AndCreatesNothing) {
  std::vector<UniverseFailure> failures;
  UniverseCallbacks callbacks;
  callbacks.failure = [&failures](const UniverseFailure& f) { failures.push_back(f); };
  const std::string before = ListFiles(root_.path());
  DataDir data(root_ / "nowhere");
  // A missing data directory fails before anything is made, neither the directory nor the work
  // file.
  const UniverseResult result = BuildUniverse(data, work_dir(), {0, ""}, callbacks);
  EXPECT_EQ(result.count, 0);
  EXPECT_TRUE(result.failed);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].number, 76);
  EXPECT_EQ(failures[0].title, "エラー番号　 76");
  EXPECT_EQ(failures[0].message, kNotFoundMessage);
  EXPECT_NE(failures[0].detail.find("nowhere"), std::string::npos);
  EXPECT_EQ(ListFiles(root_.path()), before);
  EXPECT_FALSE(std::filesystem::exists(root_ / "nowhere"));
  // Without callbacks the failure is only in the result.
  EXPECT_TRUE(BuildUniverse(data, work_dir(), {2, ""}, {}).failed);
}

TEST_F(UniverseTest, ItemThatIsNotANumberStopsWithError13KeepingTheRecords) {
  PutSlot(7, 203, 7203, "Toyota");
  PutSlot(7, 1, 7001, "Seven Zero One");
  PutSlot(6, 1000, 7000, "Seven Thousand");
  WriteFile(data_dir() / "KARAURI.Tbl", "7203,7001\r\n72x3,7000\r\n");
  // Reading stops at the first item that is not a number. 7000 after it is never looked up, but
  // the two records found first are kept and written. The detail counts lines and items from 1.
  const Outcome out = Build(12);
  EXPECT_EQ(out.file, Records({{7203, "Toyota"}, {7001, "Seven Zero One"}}));
  EXPECT_EQ(out.result.count, 2);
  EXPECT_EQ(out.progress.size(), 2u);
  ASSERT_EQ(out.failures.size(), 1u);
  EXPECT_EQ(out.failures[0].number, 13);
  EXPECT_EQ(out.failures[0].title, "エラー番号　 13");
  EXPECT_EQ(out.failures[0].message, kReadFailedMessage);
  EXPECT_NE(out.failures[0].detail.find("KARAURI.Tbl\" line 2, item 1: \"72x3\""),
            std::string::npos)
      << out.failures[0].detail;
}

TEST_F(UniverseTest, OtherFailuresUseTheReadingMessage) {
  PutSlot(1, 1, 1001, "Nikkei");
  std::filesystem::create_directory(data_dir() / "INDEX7");  // exists but cannot be read
  WriteFile(data_dir() / "T0Code.Tbl", "1001,7203,1001");
  // Looking up 7203 in a directory-shaped INDEX7 fails with 75 and ends the build, so the second
  // 1001 is never added.
  Outcome out = Build(1);
  EXPECT_EQ(out.file, Records({{1001, "Nikkei"}}));
  ASSERT_EQ(out.failures.size(), 1u);
  EXPECT_EQ(out.failures[0].number, 75);
  EXPECT_EQ(out.failures[0].message, kReadFailedMessage);
  EXPECT_NE(out.failures[0].detail.find("INDEX7"), std::string::npos);

  // Choices outside 0 to 14 give error 5 and an empty work file.
  for (int choice : {-1, 15}) {
    out = Build(choice);
    EXPECT_EQ(out.file, "");
    ASSERT_EQ(out.failures.size(), 1u);
    EXPECT_EQ(out.failures[0].title, "エラー番号　 5");
    EXPECT_EQ(out.failures[0].message, kReadFailedMessage);
  }
}

TEST_F(UniverseTest, TableEndsAtAnEndOfFileMark) {
  PutSlot(7, 203, 7203, "Toyota");
  // The 0x1A bytes end the table. An empty table then gives an empty universe without any failure.
  WriteFile(data_dir() / "225Code.Tbl", "7203\r\n\x1A\x1A");
  Outcome out = Build(9);
  EXPECT_EQ(out.file, Records({{7203, "Toyota"}}));
  EXPECT_TRUE(out.failures.empty());

  WriteFile(data_dir() / "225Code.Tbl", "");
  out = Build(9);
  EXPECT_EQ(out.file, "");
  EXPECT_TRUE(out.failures.empty());
}

TEST_F(UniverseTest, WorkFileIsFoundWhateverTheCaseOfItsName) {
  PutSlot(7, 203, 7203, "Toyota");
  WriteFile(data_dir() / "kenkubun.tbl", "old contents");
  const Outcome out = Build(0);
  // An existing lowercase work file is rewritten under its own name, and no uppercase one is
  // added.
  EXPECT_EQ(ReadFile(data_dir() / "kenkubun.tbl"), Records({{7203, "Toyota"}}));
  EXPECT_EQ(out.result.file, data_dir() / "kenkubun.tbl");
  EXPECT_EQ(ListFiles(data_dir()), "INDEX7\nkenkubun.tbl\n");
}

TEST_F(UniverseTest, SymlinkAtTheWorkFileIsReplacedNotFollowed) {
  PutSlot(7, 203, 7203, "Toyota");
  WriteFile(root_ / "outside", "keep me");
  std::filesystem::create_symlink(root_ / "outside", data_dir() / "KENKUBUN.TBL");
  const Outcome out = Build(0);
  EXPECT_TRUE(out.failures.empty());
  // The link is replaced by a regular file, and its target keeps its contents.
  EXPECT_EQ(ReadFile(root_ / "outside"), "keep me");
  EXPECT_FALSE(std::filesystem::is_symlink(data_dir() / "KENKUBUN.TBL"));
  EXPECT_EQ(out.file, Records({{7203, "Toyota"}}));
}

// A work file that cannot be written is error 75, reported after the build's own failure; the
// universe is the records found before that failure, and the old work file stays as it was.
TEST_F(UniverseTest, WorkFileThatCannotBeWrittenIsError75AfterTheBuildsOwnFailure) {
  PutSlot(7, 203, 7203, "Toyota");
  PutSlot(7, 1, 7001, "Seven Zero One");
  WriteFile(data_dir() / "KARAURI.Tbl", "7203,7001\r\n72x3,7000\r\n");
  WriteFile(data_dir() / "KENKUBUN.TBL", "old list");
  Outcome out;
  {
    // Inside this scope the installed open hook fails with EROFS, so the work file cannot be made.
    testing::ScopedFileWriteCalls read_only({.open = [](const char*, int, mode_t) {
      errno = EROFS;
      return -1;
    }});
    out = Build(12);
  }
  EXPECT_EQ(out.file, "old list");
  // The built list still holds the two records read before error 13, while the file keeps its old
  // bytes.
  EXPECT_EQ(out.built, Records({{7203, "Toyota"}, {7001, "Seven Zero One"}}));
  EXPECT_EQ(out.progress.size(), 2u);
  EXPECT_TRUE(out.result.failed);
  EXPECT_FALSE(out.result.file_status.ok());
  ASSERT_EQ(out.failures.size(), 2u);
  EXPECT_EQ(out.failures[0].number, 13);
  EXPECT_EQ(out.failures[1].number, 75);
  EXPECT_EQ(out.failures[1].title, "エラー番号　 75");
  EXPECT_EQ(out.failures[1].message, kReadFailedMessage);
  EXPECT_EQ(out.failures[1].detail,
            "\"" + (data_dir() / "KENKUBUN.TBL").string() +
                "\" was not written: no new file can be made in \"" + data_dir().string() +
                "\": Read-only file system; the file is as it was; this run screens the 2 stocks "
                "it listed all the same");
  EXPECT_EQ(ListFiles(data_dir()), "INDEX7\nKARAURI.Tbl\nKENKUBUN.TBL\n");
}

// Files of the package that are not regular files, or far too large, are refused with error 75
// naming them; nothing waits on a FIFO or reads a device without end.
TEST_F(UniverseTest, SpecialOrHugeFilesAreError75) {
  PutSlot(7, 203, 7203, "Toyota");
  const struct {
    const char* file;  // below the data directory, or "work/..." below the working directory
    int choice;
    const char* plant;  // "fifo", "zero", "huge"
    const char* problem;
  } cases[] = {
      {"T1Code.Tbl", 2, "fifo", "\" is not a regular file"},
      {"T1Code.Tbl", 2, "zero", "\" is not a regular file"},
      {"T1Code.Tbl", 2, "huge", "\" is larger than 16 MiB"},
      {"INDEX1", 0, "zero", "\" is not a regular file"},
      {"work/INPTMP4", 13, "fifo", "\" is not a regular file"},
  };
  for (const auto& c : cases) {
    const std::string name = c.file;
    // A "work/" prefix places the file under the working directory; all other files go under the
    // data directory.
    const auto path = name.starts_with("work/") ? work_dir() / name.substr(5) : data_dir() / name;
    std::filesystem::remove(path);
    if (std::string(c.plant) == "fifo") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    } else if (std::string(c.plant) == "zero") {
      std::filesystem::create_symlink("/dev/zero", path);
    } else {
      // One good item and then 16 MiB of spaces put the file just over the limit.
      WriteFile(path, "7203," + std::string(size_t{16} << 20, ' '));
    }
    // The fund text "4" makes choice 13 read INPTMP4, the FIFO planted for the last case.
    const Outcome out = Build(c.choice, "4");
    ASSERT_EQ(out.failures.size(), 1u) << c.file;
    EXPECT_EQ(out.failures[0].number, 75);
    // The detail must begin with the quoted path and the problem.
    EXPECT_EQ(out.failures[0].detail.find("\"" + path.string() + c.problem), 0u)
        << out.failures[0].detail;
    // Removing the planted file lets the next case start from a clean path.
    std::filesystem::remove(path);
  }
}

TEST_F(UniverseTest, DataDirectoryThatIsAFileGivesError76) {
  WriteFile(root_ / "plain", "not a folder");
  std::vector<UniverseFailure> failures;
  UniverseCallbacks callbacks;
  callbacks.failure = [&failures](const UniverseFailure& f) { failures.push_back(f); };
  DataDir data(root_ / "plain");
  // A data path that is a plain file gives error 76 and leaves that file untouched.
  EXPECT_TRUE(BuildUniverse(data, work_dir(), {0, ""}, callbacks).failed);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].number, 76);
  EXPECT_EQ(ReadFile(root_ / "plain"), "not a folder");
}

TEST(ReadUniverseFile, WholeRecordsOnly) {
  TempDir dir;
  const std::string bytes = EncodeStockEntry(7203, "Toyota") + EncodeStockEntry(1301, "Kyokuyo");
  WriteFile(dir / "KENKUBUN.TBL", bytes + "partial");
  // Only whole 20-byte records are returned, and the trailing partial bytes are dropped.
  const std::vector<StockEntry> entries = ReadUniverseFile(dir / "KENKUBUN.TBL");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].ToBytes() + entries[1].ToBytes(), bytes);
  // A missing file gives an empty list and is not created.
  EXPECT_TRUE(ReadUniverseFile(dir / "missing").empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace korvane
