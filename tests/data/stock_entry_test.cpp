/*
 * Checks three things about stock records. First, how a code maps to an index file digit and a
 * record number. Second, how LookupStockEntry reads a record through an IndexFiles built on a
 * temporary data folder. Third, that a StockEntry gives back its 20 bytes unchanged. The fixture
 * writes INDEX7 and a lowercase index6, with records at byte offset (record - 1) * 20. A lookup
 * returns a record only when that record lies in the code's own slot; every other case yields the
 * default entry.
 */
#include "data/stock_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "tests/support/series_file.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::EncodeStockEntry;
using testing::ListFiles;
using testing::TempDir;
using testing::WriteFile;

// Ordinary codes keep their last three digits as the record, so 7203 is record 203 of digit 7.
// Codes on a multiple of 1000 fall to record 1000 of the digit below, so 7000 is record 1000 of
// digit 6.
TEST(SlotOfCode, FileDigitAndRecord) {
  const struct {
    float code;
    int digit, record;
  } cases[] = {
      {7203, 7, 203},
      {7000, 6, 1000},
      {7001, 7, 1},
      {1001, 1, 1},
      {1301, 1, 301},
      {9999, 9, 999},
      {10000, 9, 1000},
      {1000, 0, 1000},
      {12345, 1, 345},
      {500, 5, 500},
      {7203.5f, 7, 204},  // a record number that is not whole
                          // rounds half to even
      {7202.5f, 7, 202},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SlotOfCode(c.code), (IndexSlot{c.digit, c.record})) << c.code;
  }
  // Negative, fractional-below-one, NaN and infinite codes have no slot at all rather than a
  // clamped one.
  for (float code : {-7203.0f, 0.2f, NAN, INFINITY}) {
    EXPECT_EQ(SlotOfCode(code), std::nullopt) << code;
  }
}

class LookupStockEntryTest : public ::testing::Test {
 protected:
  LookupStockEntryTest() {
    // 204 zeroed records of 20 bytes; 7203 goes at byte 202 * 20, which is record 203, its own
    // slot.
    std::string index7(204 * 20, '\0');
    index7.replace(0, 20, EncodeStockEntry(7001, "Seven-One"));
    index7.replace(202 * 20, 20, EncodeStockEntry(7203, "Toyota"));
    index7.replace(203 * 20, 20, EncodeStockEntry(7999, "Misplaced"));  // slot of 7204
    index7 += EncodeStockEntry(7205, "Cut").substr(0, 12);              // partial last record
    WriteFile(dir_ / "INDEX7", index7);
    // 1000 records, so byte 999 * 20 is record 1000 of digit 6, the slot SlotOfCode gives 7000.
    std::string index6(1000 * 20, '\0');
    index6.replace(999 * 20, 20, EncodeStockEntry(7000, "Seven"));
    WriteFile(dir_ / "index6", index6);  // names are matched without regard to case
  }

  // A failed status is reported and becomes a default entry, so callers can still compare bytes.
  StockEntry Lookup(float code) {
    StatusOr<StockEntry> entry = LookupStockEntry(index_, code);
    EXPECT_TRUE(entry.ok()) << entry.status().message();
    return entry.ok() ? *entry : StockEntry();
  }

  TempDir dir_;
  // data_ is built from dir_ and index_ from data_, so these members must stay in this order.
  DataDir data_{dir_.path()};
  IndexFiles index_{data_};
};

TEST_F(LookupStockEntryTest, FindsTheCodeInItsOwnSlotOnly) {
  EXPECT_EQ(Lookup(7203).ToBytes(), EncodeStockEntry(7203, "Toyota"));
  EXPECT_EQ(Lookup(7001).ToBytes(), EncodeStockEntry(7001, "Seven-One"));
  EXPECT_EQ(Lookup(7000).ToBytes(), EncodeStockEntry(7000, "Seven"));
  // Every kind of miss must give the same bytes as a default entry.
  const std::string empty = EncodeStockEntry(0, "");
  for (float code : {7204.0f,  // the slot holds 7999
                     7999.0f,  // 7999 is in the wrong slot
                     7202.0f,  // empty slot
                     7205.0f,  // partial record at the end
                     7300.0f,  // beyond the end of the file
                     8001.0f,  // INDEX8 does not exist
                     0.0f, -7001.0f, NAN}) {
    EXPECT_EQ(Lookup(code).ToBytes(), empty) << code;
  }
  // Looking up a code whose file is missing, such as INDEX8, must not create that file.
  EXPECT_EQ(ListFiles(dir_.path()), "INDEX7\nindex6\n");  // nothing created
}

TEST_F(LookupStockEntryTest, ReadsEachFileOnce) {
  EXPECT_EQ(Lookup(7203).code, 7203.0f);
  // INDEX7 is deleted after the first lookup, yet 7001 is still found, so index_ keeps each file's
  // bytes after reading it once.
  std::filesystem::remove(dir_ / "INDEX7");
  EXPECT_EQ(Lookup(7001).code, 7001.0f);
}

TEST_F(LookupStockEntryTest, UnreadableFileFailsNamingIt) {
  // Unlike a missing file, a directory in the file's place is an error, and the message must name
  // it.
  std::filesystem::create_directory(dir_ / "INDEX5");
  StatusOr<StockEntry> entry = LookupStockEntry(index_, 5001);
  ASSERT_FALSE(entry.ok());
  EXPECT_NE(entry.status().message().find("INDEX5"), std::string::npos);
}

TEST(StockEntry, KeepsTheBytesAsRead) {
  std::string bytes = EncodeStockEntry(1301, std::string("\x82\xa0\x82\xa2\0\xff", 6));
  // The name holds a zero byte and 0xff, and the code is a NaN carrying a payload. The round trip
  // must keep both exactly, with no float or text normalisation.
  bytes.replace(0, 4, "\x01\x00\xc0\x7f", 4);  // a NaN with a payload
  EXPECT_EQ(StockEntry::FromBytes(bytes.data()).ToBytes(), bytes);
  // A default entry is a zero code followed by a name of 16 spaces.
  EXPECT_EQ(StockEntry().ToBytes(), std::string(4, '\0') + std::string(16, ' '));
}

}  // namespace
}  // namespace korvane
