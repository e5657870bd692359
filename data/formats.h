#pragma once

// Layouts of the data package's binary files and the names of its files. docs/formats.md describes
// them in full. All binary fields are little-endian.

#include <bit>
#include <cstddef>

namespace korvane::formats {

static_assert(std::endian::native == std::endian::little,
              "the binary readers copy little-endian fields as they are");

// Price series file: 300 records of one bar each, oldest first, no header.
inline constexpr size_t kPriceBarSize = 26;
inline constexpr size_t kPriceBarOpen = 0;     // float
inline constexpr size_t kPriceBarHigh = 4;     // float
inline constexpr size_t kPriceBarLow = 8;      // float
inline constexpr size_t kPriceBarClose = 12;   // float
inline constexpr size_t kPriceBarVolume = 16;  // double
inline constexpr size_t kPriceBarSplit = 24;   // int16, split percentage
inline constexpr size_t kPriceBarsPerFile = 300;
inline constexpr size_t kPriceFileSize = kPriceBarSize * kPriceBarsPerFile;

// Stock entry: INDEX files and the universe work file.
inline constexpr size_t kStockEntrySize = 20;
inline constexpr size_t kStockEntryCode = 0;  // float, whole number, 0 marks an empty slot
inline constexpr size_t kStockEntryName = 4;  // 16 bytes of CP932, padded with blanks
inline constexpr size_t kStockNameSize = 16;
inline constexpr size_t kIndexSlotsPerFile = 1000;

// My-fund file: up to 999 records of 40 bytes; record k starts at 0-based offset 40 * k - 1.
inline constexpr size_t kMyFundRecordSize = 40;
inline constexpr size_t kMyFundRecords = 999;

// Calendar files hold 300 dates each. A date must lie in the years 1900 to 2199 once its century
// is added (a 0, an empty slot, reads as 20000000 and passes).
inline constexpr int kCalendarDates = 300;
inline constexpr int kFirstCalendarDate = 19000101;
inline constexpr int kLastCalendarDate = 21991231;

// The most a reader takes of a text file read whole, far above any real file of its kind (a
// calendar holds some 2 KB, a code table some 30 KB): a larger file is refused with a message, so
// that a file linked to an endless device cannot fill the memory.
inline constexpr size_t kMaxDriverFileSize = size_t{1} << 20;
inline constexpr size_t kMaxCalendarFileSize = size_t{4} << 20;
inline constexpr size_t kMaxCodeTableSize = size_t{16} << 20;
// The bytes an INDEX file and a my-fund file are read for; what lies beyond is never read.
inline constexpr size_t kIndexFileBytes = kIndexSlotsPerFile * kStockEntrySize;
inline constexpr size_t kMyFundFileBytes = kMyFundRecordSize * kMyFundRecords - 1 + 4;

inline constexpr char kDailyCalendar[] = "date.day";
inline constexpr char kWeeklyCalendar[] = "date.wek";
inline constexpr char kMonthlyCalendar[] = "date.mon";
inline constexpr char kWeekDatesFile[] = "DATE.WEK";
inline constexpr char kUniverseFile[] = "KENKUBUN.TBL";
inline constexpr char kDriverFile[] = "driver";
inline constexpr char kSettingsFile[] = "Zarek8Env.csv";
inline constexpr char kResultsFile[] = "Zarek8.TXT";
inline constexpr char kMyFundPrefix[] = "INPTMP";
// The file an import writes into a data directory before it puts its files into place, and removes
// once they are all there: while it exists the folder holds old and new files mixed, and no reader
// may use it until the next import has finished putting them into place.
inline constexpr char kImportJournalFile[] = "import-journal.txt";
// The manifest an import leaves in a data directory, and the line that marks it as written while
// the files were being replaced by an import that kept no journal.
inline constexpr char kImportManifestFile[] = "import-manifest.txt";
inline constexpr char kManifestIncomplete[] = "incomplete";

// Bar periods.
inline constexpr int kDaily = 1;
inline constexpr int kWeekly = 2;
inline constexpr int kMonthly = 3;

// The market index whose daily series fixes the last bar at start-up.
inline constexpr float kReferenceCode = 1001.0f;

// Codes from this one on are stocks; those below (market indices and the like) are never screened.
inline constexpr float kFirstStockCode = 1301.0f;

}  // namespace korvane::formats
