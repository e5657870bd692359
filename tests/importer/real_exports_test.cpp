// Imports of the files traders have: exports of a Python download library and of an investing
// site, prices as traded or adjusted already, partial downloads, holiday rows, folders with files
// that are not prices, and updates written over the old files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/data_dir.h"
#include "data/formats.h"
#include "data/price_series.h"
#include "importer/import_prices.h"
#include "marketfiles/calendar_dates.h"
#include "marketfiles/series_bars.h"
#include "tests/support/file_faults.h"
#include "tests/support/run_cli.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::ListFiles;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Thirty weekdays from Monday 2024-01-08.
std::vector<int> Weekdays(int count) {
  std::vector<int> days;
  for (int d = DaysFromCivil(2024, 1, 8); static_cast<int>(days.size()) < count; ++d) {
    if (Weekday(d) != 0 && Weekday(d) != 6) days.push_back(d);
  }
  return days;
}

std::string Iso(int day) {
  const CivilDate c = CivilFromDays(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
  return text;
}

// A per-code file as Ticker.history() writes it: dates with a time and zone, a Stock Splits
// column (new shares per old share, 0 on other days); the open, high and low around the close.
std::string HistoryCsv(const std::vector<float>& closes, const std::map<int, double>& splits,
                       bool newest_first = false) {
  const std::vector<int> days = Weekdays(static_cast<int>(closes.size()));
  std::vector<std::string> rows;
  for (size_t i = 0; i < closes.size(); ++i) {
    auto split = splits.find(static_cast<int>(i));
    char row[160];
    std::snprintf(row, sizeof row, "%s 00:00:00+09:00,%g,%g,%g,%g,%d,0.0,%g\n",
                  Iso(days[i]).c_str(), closes[i], closes[i] + 1, closes[i] - 1, closes[i],
                  1000 + static_cast<int>(i), split == splits.end() ? 0.0 : split->second);
    rows.push_back(row);
  }
  if (newest_first) std::reverse(rows.begin(), rows.end());
  std::string csv = "Date,Open,High,Low,Close,Volume,Dividends,Stock Splits\n";
  for (const std::string& row : rows) csv += row;
  return csv;
}

std::vector<SeriesBar> Bars(const fs::path& data, int period, int code) {
  return DecodeSeriesFile(ReadFile(data / SeriesFilePath(period, static_cast<float>(code))));
}

ImportSummary MustImport(const ImportOptions& options) {
  const ImportOutcome outcome = ImportPrices(options, {});
  EXPECT_TRUE(outcome.status.ok()) << outcome.status.message();
  return outcome.summary;
}

// Every file of two data directories the same, the manifests apart.
void ExpectSameFiles(const fs::path& a, const fs::path& b) {
  ASSERT_EQ(ListFiles(a), ListFiles(b));
  std::istringstream files(ListFiles(a));
  for (std::string name; std::getline(files, name);) {
    if (name == kImportManifestFile) continue;
    EXPECT_TRUE(ReadFile(a / name) == ReadFile(b / name)) << name;
  }
}

// The closes of a stock that splits one share into five on day 6: as traded, the close falls to a
// fifth; adjusted afterwards, it does not.
std::vector<float> Closes(bool raw) {
  std::vector<float> closes;
  for (int i = 0; i < 12; ++i) {
    const float price = 1000 + 10 * i;
    closes.push_back(raw && i < 6 ? price : price / 5);
  }
  return closes;
}

// --prices auto reads each file by its split days: files as traded keep their splits, files
// adjusted already lose them (their bars are the file's own prices, so returns over the split are
// the file's close ratios); a split repeated on the next row counts once; a file whose splits say
// both is named and read as the majority says (a tie as traded). --prices raw and adjusted
// decide for every file.
TEST(PricesAsTradedOrAdjusted, AutoDecidesPerFileFromTheSplitDays) {
  TempDir dir;
  std::vector<float> both = Closes(true);  // a split as traded on day 6, one adjusted on day 9
  WriteFile(dir / "codes/1301.T.csv", HistoryCsv(Closes(true), {{6, 5}}));
  WriteFile(dir / "codes/1302.T.csv", HistoryCsv(Closes(false), {{6, 5}}));
  WriteFile(dir / "codes/1303.T.csv", HistoryCsv(Closes(true), {{6, 5}}, true));
  WriteFile(dir / "codes/1304.T.csv", HistoryCsv(Closes(false), {{6, 5}, {7, 5}}, true));
  WriteFile(dir / "codes/1305.T.csv", HistoryCsv(both, {{6, 5}, {9, 2}}));
  ImportOptions options;
  options.sources = {dir / "codes"};
  options.data_dir = dir / "auto";
  const ImportSummary summary = MustImport(options);
  const fs::path data = dir / "auto";
  const size_t split_bar = 300 - 12 + 6;
  EXPECT_EQ(Bars(data, formats::kDaily, 1301)[split_bar].split, 400);
  EXPECT_EQ(Bars(data, formats::kDaily, 1302)[split_bar].split, 0);
  EXPECT_EQ(Bars(data, formats::kDaily, 1303)[split_bar].split, 400);
  EXPECT_EQ(Bars(data, formats::kDaily, 1304)[split_bar].split, 0);
  EXPECT_EQ(Bars(data, formats::kDaily, 1304)[split_bar + 1].split, 0);
  EXPECT_EQ(Bars(data, formats::kDaily, 1305)[split_bar + 3].split, 100);
  EXPECT_EQ(summary.prices.files_raw, 3);
  EXPECT_EQ(summary.prices.files_adjusted, 2);
  EXPECT_EQ(summary.prices.splits_not_applied, 2);  // 1304's two rows are one split
  ASSERT_EQ(summary.prices.contradicting.named.size(), 1u);
  EXPECT_NE(summary.prices.contradicting.named[0].find("1305.T.csv"), std::string::npos);
  EXPECT_EQ(summary.passed_over[static_cast<size_t>(PassOver::kSplitRepeated)].count, 1);
  EXPECT_EQ(summary.splits, 4);

  // The adjusted file's closes as the loader gives them: the file's own, so every return over
  // the split is the file's close ratio.
  PriceSeries loaded;
  ASSERT_TRUE(LoadPriceSeries(DataDir(data), formats::kDaily, 1302, loaded).ok());
  const std::vector<float> closes = Closes(false);
  for (size_t i = 0; i < closes.size(); ++i) {
    EXPECT_EQ(loaded.Close[static_cast<int>(300 - 12 + 1 + i)], closes[i]) << i;
  }

  options.prices = PriceAdjustment::kRaw;
  options.data_dir = dir / "raw";
  MustImport(options);
  EXPECT_EQ(Bars(dir / "raw", formats::kDaily, 1302)[split_bar].split, 400);
  EXPECT_EQ(Bars(dir / "raw", formats::kDaily, 1304)[split_bar].split, 400);
  EXPECT_EQ(Bars(dir / "raw", formats::kDaily, 1304)[split_bar + 1].split, 0);
  options.prices = PriceAdjustment::kAdjusted;
  options.data_dir = dir / "adjusted";
  MustImport(options);
  EXPECT_EQ(Bars(dir / "adjusted", formats::kDaily, 1301)[split_bar].split, 0);
}

// Splits whose factors are not exact in binary, as exports write them, become the percentages
// they stand for (a truncation would give 9, 199 and 49), and a week with two splits combines
// them: 1:1.2 then 1:1.5 is 80 (a truncation gives 79).
TEST(PricesAsTradedOrAdjusted, SplitFactorsNotExactInBinary) {
  TempDir dir;
  const std::vector<int> days = Weekdays(25);
  std::string csv = "Date,Open,High,Low,Close,Volume,AdjustmentFactor\n";
  const std::map<size_t, const char*> factors = {
      {3, "0.909091"}, {8, "0.333334"}, {17, "0.833333"}, {18, "0.666667"}};
  for (size_t i = 0; i < days.size(); ++i) {
    auto factor = factors.find(i);
    csv += Iso(days[i]) + ",100,101,99,100,1000," +
           (factor == factors.end() ? "1" : factor->second) + "\n";
  }
  WriteFile(dir / "7203.csv", csv);
  ImportOptions options;
  options.sources = {dir / "7203.csv"};
  options.data_dir = dir / "data";
  options.prices = PriceAdjustment::kRaw;
  MustImport(options);
  const std::vector<SeriesBar> daily = Bars(dir / "data", formats::kDaily, 7203);
  const size_t first = 300 - days.size();
  EXPECT_EQ(daily[first + 3].split, 10);
  EXPECT_EQ(daily[first + 8].split, 200);
  EXPECT_EQ(daily[first + 17].split, 20);
  EXPECT_EQ(daily[first + 18].split, 50);
  // Day 17 is Wednesday 2024-01-31 and day 18 Thursday 2024-02-01: one week, two months.
  const std::vector<SeriesBar> weekly = Bars(dir / "data", formats::kWeekly, 7203);
  EXPECT_EQ(weekly[299 - 1].split, 80);
  EXPECT_EQ(Bars(dir / "data", formats::kMonthly, 7203)[298].split,
            static_cast<int16_t>(std::round(100 * (1.1 * 3 * 1.2 - 1))));
}

// A file of several tickers side by side imports as their per-code files do; so do an investing
// site's export (newest first, dates month first, "Price", thousands separators, "Vol." with
// suffixes), a quote site's bulk file (7203.jp.txt), a Japanese site's yearly file with a title
// line (7203_2024.csv), and a folder of daily files of all codes named by their dates.
TEST(Exports, SitesFilesImportAsPlainPerCodeFiles) {
  TempDir dir;
  const std::vector<int> days = Weekdays(8);
  std::string wide =
      "Ticker,7203.T,7203.T,7203.T,7203.T,7203.T,6758.T,6758.T,6758.T,6758.T,6758.T\n"
      "Price,Open,High,Low,Close,Volume,Open,High,Low,Close,Volume\n"
      "Date,,,,,,,,,,\n";
  std::string toyota = "Date,Open,High,Low,Close,Volume\n";
  std::string sony = toyota;
  std::string stooq = "<TICKER>,<PER>,<DATE>,<TIME>,<OPEN>,<HIGH>,<LOW>,<CLOSE>,<VOL>,<OPENINT>\n";
  std::string yearly =
      "7203 東証プライム トヨタ自動車(株)\n日付,始値,高値,安値,終値,出来高,終値調整\n";
  std::vector<std::string> investing;
  for (size_t i = 0; i < days.size(); ++i) {
    const int t = 2800 + static_cast<int>(i) * 5, s = 3100 - static_cast<int>(i) * 3;
    char row[200];
    std::snprintf(row, sizeof row, "%s,%d,%d,%d,%d.5,%d,%d,%d,%d,%d,%d\n", Iso(days[i]).c_str(), t,
                  t + 20, t - 10, t, 19906300 + static_cast<int>(i), s, s + 5, s - 5, s, 1234000);
    wide += row;
    std::snprintf(row, sizeof row, "%s,%d,%d,%d,%d.5,%d\n", Iso(days[i]).c_str(), t, t + 20, t - 10,
                  t, 19906300 + static_cast<int>(i));
    toyota += row;
    std::snprintf(row, sizeof row, "%s,%d,%d,%d,%d.5,%d,%d.5\n", Iso(days[i]).c_str(), t, t + 20,
                  t - 10, t, 19906300 + static_cast<int>(i), t);
    yearly += row;
    std::snprintf(row, sizeof row, "%s,%d,%d,%d,%d,1234000\n", Iso(days[i]).c_str(), s, s + 5,
                  s - 5, s);
    sony += row;
    const CivilDate c = CivilFromDays(days[i]);
    std::snprintf(row, sizeof row, "6758.JP,D,%04d%02d%02d,000000,%d,%d,%d,%d,1234000,0\n", c.year,
                  c.month, c.day, s, s + 5, s - 5, s);
    stooq += row;
    std::snprintf(row, sizeof row,
                  "Date,Code,Open,High,Low,Close,Volume\n%s,7203,%d,%d,%d,%d.5,%d\n"
                  "%s,6758,%d,%d,%d,%d,1234000\n",
                  Iso(days[i]).c_str(), t, t + 20, t - 10, t, 19906300 + static_cast<int>(i),
                  Iso(days[i]).c_str(), s, s + 5, s - 5, s);
    WriteFile(dir / "days" / (std::to_string(c.year * 10000 + c.month * 100 + c.day) + ".csv"),
              row);
    std::snprintf(row, sizeof row,
                  "\"%02d/%02d/%04d\",\"%d,%03d\",\"%d,%03d\",\"%d,%03d\",\"%d,%03d\",\"1.234M\","
                  "\"0.10%%\"\n",
                  c.month, c.day, c.year, s / 1000, s % 1000, s / 1000, s % 1000, (s + 5) / 1000,
                  (s + 5) % 1000, (s - 5) / 1000, (s - 5) % 1000);
    investing.insert(investing.begin(), row);
  }
  WriteFile(dir / "wide.csv", wide);
  WriteFile(dir / "codes/7203.T.csv", toyota);
  WriteFile(dir / "codes/6758.T.csv", sony);
  std::string investing_csv =
      "\"Date\",\"Price\",\"Open\",\"High\",\"Low\",\"Vol.\",\"Change %\"\n";
  for (const std::string& row : investing) investing_csv += row;
  WriteFile(dir / "investing/6758.csv", investing_csv);
  WriteFile(dir / "investing/7203.T.csv", toyota);
  WriteFile(dir / "sites/7203_2024.csv", yearly);
  WriteFile(dir / "sites/6758.jp.txt", stooq);
  WriteFile(dir / "days/notes.csv", "what,when\nbuy,today\n");

  ImportOptions options;
  options.sources = {dir / "wide.csv"};
  options.data_dir = dir / "from-wide";
  const ImportSummary wide_summary = MustImport(options);
  EXPECT_EQ(wide_summary.rows, 16);
  options.sources = {dir / "codes"};
  options.data_dir = dir / "from-codes";
  MustImport(options);
  options.sources = {dir / "investing"};
  options.data_dir = dir / "from-investing";
  MustImport(options);
  ExpectSameFiles(dir / "from-wide", dir / "from-codes");
  ExpectSameFiles(dir / "from-investing", dir / "from-codes");
  options.sources = {dir / "sites"};
  options.data_dir = dir / "from-sites";
  MustImport(options);
  ExpectSameFiles(dir / "from-sites", dir / "from-codes");
  // A folder of daily files of all codes, not named by a code, beside a file that is no prices.
  options.sources = {dir / "days"};
  options.data_dir = dir / "from-days";
  const ImportSummary days_summary = MustImport(options);
  EXPECT_EQ(days_summary.files_read, 8);
  EXPECT_EQ(days_summary.passed_over[static_cast<size_t>(PassOver::kFileNotNamedByCode)].count, 1);
  ExpectSameFiles(dir / "from-days", dir / "from-codes");
}

// A long file of six codes over ten days, then `last` codes on an eleventh.
std::string MarketCsv(int last_codes, int days_count = 11) {
  const std::vector<int> days = Weekdays(days_count);
  std::string csv = "Date,Code,Open,High,Low,Close,Volume\n";
  for (size_t i = 0; i < days.size(); ++i) {
    const int codes = i + 1 == days.size() ? last_codes : 6;
    for (int c = 0; c < codes; ++c) {
      csv += Iso(days[i]) + "," + std::to_string(1301 + c) + ",10,11,9,10," +
             std::to_string(100 + c) + "\n";
    }
  }
  return csv;
}

// A last day that few codes reached is held back and named, so the day before stays the last of
// the calendar and the screening date; --keep-partial-days imports it, and so does an update
// once the day is whole.
TEST(PartialDays, ALastDayFewCodesReachedIsHeldBack) {
  TempDir dir;
  WriteFile(dir / "partial.csv", MarketCsv(2));
  ImportOptions options;
  options.sources = {dir / "partial.csv"};
  options.data_dir = dir / "data";
  const ImportSummary summary = MustImport(options);
  const std::vector<int> days = Weekdays(11);
  ASSERT_EQ(summary.held_back.size(), 1u);
  EXPECT_EQ(summary.held_back[0].day, days[10]);
  EXPECT_EQ(summary.held_back[0].codes, 2);
  EXPECT_EQ(summary.held_back[0].codes_before, 6);
  EXPECT_EQ(summary.last_date, Yyyymmdd(days[9]));
  EXPECT_EQ(summary.passed_over[static_cast<size_t>(PassOver::kRowHeldBackDay)].count, 2);
  EXPECT_TRUE(ReadFile(dir / "data" / formats::kDailyCalendar)
                  .ends_with(std::to_string(Yyyymmdd(days[9]) - 20000000) + "\r\n"));

  options.keep_partial_days = true;
  options.data_dir = dir / "kept";
  EXPECT_EQ(MustImport(options).last_date, Yyyymmdd(days[10]));

  WriteFile(dir / "whole.csv", MarketCsv(6));
  options.keep_partial_days = false;
  options.sources = {dir / "whole.csv"};
  options.data_dir = dir / "data";
  options.update = true;
  const ImportSummary update = MustImport(options);
  EXPECT_EQ(update.days, 1);
  EXPECT_EQ(update.last_date, Yyyymmdd(days[10]));
  options.update = false;
  options.data_dir = dir / "once";
  MustImport(options);
  ExpectSameFiles(dir / "data", dir / "once");

  // The CLI names the day and says what imports it.
  const auto r = testing::RunCliIn(dir.path(), "import partial.csv --to cli");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(
      r.out.find("held back        " + Iso(days[10]) + ": 2 codes have a row, 6 on the day before"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("--keep-partial-days"), std::string::npos) << r.out;
}

// Rows on a day on which no code has a volume (a holiday's flat rows) do not make a trading day.
TEST(PartialDays, ADayOnWhichNoCodeTradedIsNoTradingDay) {
  TempDir dir;
  std::string csv = MarketCsv(6, 10);
  for (int c = 0; c < 6; ++c) csv += "2024-01-22," + std::to_string(1301 + c) + ",10,10,10,10,0\n";
  WriteFile(dir / "holiday.csv", csv);
  ImportOptions options;
  options.sources = {dir / "holiday.csv"};
  options.data_dir = dir / "data";
  const ImportSummary summary = MustImport(options);
  EXPECT_EQ(summary.no_trading_days, 1);
  EXPECT_EQ(summary.days, 10);
  EXPECT_EQ(summary.passed_over[static_cast<size_t>(PassOver::kRowNoTradingDay)].count, 6);
  EXPECT_EQ(ReadFile(dir / "data" / formats::kDailyCalendar).find("240122"), std::string::npos);
}

// Files in a folder that are not prices are counted by cause and the first few named in the
// summary, however many notes were shown; "from N files" counts the files read.
TEST(FilesPassedOver, CountedByCauseAndNamedWhateverTheNotesCap) {
  TempDir dir;
  WriteFile(dir / "codes/7203.csv", MarketCsv(6, 3));
  for (int k = 0; k < 60; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "codes/%03dA.T.csv", 130 + k);
    WriteFile(dir / name, "Date,Open,High,Low,Close,Volume\n20240108,1,1,1,1,1\n");
  }
  WriteFile(dir / "codes/readme.txt", "not prices");
  WriteFile(dir / "codes/6758.csv", "");
  fs::create_directories(dir / "codes/9984.csv");
  const auto r = testing::RunCliIn(dir.path(), "import codes --to data");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("from 1 file (63 passed over):"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("files passed over 60 named by a code the files cannot hold "
                       "(\"codes/130A.T.csv\", \"codes/131A.T.csv\", \"codes/132A.T.csv\", ...)"),
            std::string::npos)
      << r.out;
  for (const char* line : {"files passed over 1 not named by a code with .csv or .txt",
                           "files passed over 1 not regular files", "files passed over 1 empty"}) {
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
  EXPECT_NE(r.err.find("(further notes are not shown)"), std::string::npos) << r.err;
}

// Rows put aside in a temporary file import as rows held in memory do.
TEST(RowMemory, RowsPutAsideImportTheSame) {
  TempDir dir;
  WriteFile(dir / "prices.csv", MarketCsv(6, 40));
  WriteFile(dir / "more/1399.csv", "Date,Open,High,Low,Close,Volume\n20240109,5,6,4,5,7\n");
  ImportOptions options;
  options.sources = {dir / "prices.csv", dir / "more"};
  options.data_dir = dir / "memory";
  MustImport(options);
  options.row_memory = 0;
  options.data_dir = dir / "aside";
  MustImport(options);
  ExpectSameFiles(dir / "memory", dir / "aside");
}

// An update writes the files it changes over the old bytes: a file keeps its mode, and a file
// with a second link is replaced instead, so the other link keeps the old bytes. The result
// equals one import of all the rows.
TEST(Update, WritesOverTheOldFilesAndEqualsOneImport) {
  TempDir dir;
  WriteFile(dir / "before.csv", MarketCsv(6, 10));
  WriteFile(dir / "all.csv", MarketCsv(6, 11));
  ImportOptions options;
  options.sources = {dir / "before.csv"};
  options.data_dir = dir / "data";
  MustImport(options);
  const fs::path d1301 = dir / "data" / SeriesFilePath(formats::kDaily, 1301);
  const fs::path d1302 = dir / "data" / SeriesFilePath(formats::kDaily, 1302);
  fs::permissions(d1301, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_hard_link(d1302, dir / "linked");
  const std::string old_1302 = ReadFile(d1302);
  options.sources = {dir / "all.csv"};
  options.update = true;
  const ImportSummary update = MustImport(options);
  EXPECT_GT(update.files_written, 18);
  EXPECT_EQ(fs::status(d1301).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadFile(dir / "linked"), old_1302);
  EXPECT_NE(ReadFile(d1302), old_1302);
  options.update = false;
  options.data_dir = dir / "once";
  MustImport(options);
  ExpectSameFiles(dir / "data", dir / "once");
}

// A full disk while the files are staged leaves nothing behind: the failure says so, and the
// folder the import made is gone again.
TEST(Update, AFullDiskWhileStagingLeavesNothing) {
  TempDir dir;
  WriteFile(dir / "prices.csv", MarketCsv(6, 10));
  ImportOptions options;
  options.sources = {dir / "prices.csv"};
  options.data_dir = dir / "data";
  FileWriteCalls full;
  full.write = [](int, const void*, size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  ImportOutcome outcome;
  {
    testing::ScopedFileWriteCalls calls(full);
    outcome = ImportPrices(options, {});
  }
  ASSERT_FALSE(outcome.status.ok());
  EXPECT_TRUE(outcome.writing);
  EXPECT_NE(outcome.status.message().find("No space left"), std::string::npos)
      << outcome.status.message();
  EXPECT_FALSE(fs::exists(dir / "data"));
  EXPECT_EQ(ListFiles(dir.path()), "prices.csv\n");
}

}  // namespace
}  // namespace korvane
