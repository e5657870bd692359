#include "importer/earlier_import.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "base/csv_reader.h"
#include "base/file_io.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "data/data_dir.h"
#include "data/price_series.h"
#include "data/stock_entry.h"
#include "data/trading_calendar.h"
#include "importer/price_text.h"
#include "importer/stage_files.h"
#include "importer/stock_list.h"
#include "marketfiles/calendar_dates.h"
#include "marketfiles/series_bars.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// The most the import reads of each kind of file whole: far above any real file of its kind.
constexpr size_t kMaxManifestSize = size_t{4} << 20;  // lists up to 30,000 series files
constexpr size_t kMaxSeriesFileSize = size_t{16} << 20;
constexpr int kPeriods[] = {formats::kDaily, formats::kWeekly, formats::kMonthly};

// The 300 dates of a calendar file of an earlier import, as day numbers.
StatusOr<std::vector<int>> ReadOldCalendar(const fs::path& data_dir, const char* name) {
  const DataDir dir(data_dir);
  const auto path = dir.Find(name);
  if (!path) {
    return Status::Error(StatusKind::kNotFound,
                         "calendar file " + QuotePath(data_dir / name) + " not found",
                         data_dir / name);
  }
  auto text = ReadWholeFile(*path, formats::kMaxCalendarFileSize);
  if (!text.ok()) return text.status();
  std::vector<int> days;
  CsvReader reader(*text);
  while (auto item = reader.Next()) {
    const auto value = ParseFloat(item->text);
    if (!value) {
      return Status::Error(StatusKind::kBadContent,
                           "calendar file " + QuotePath(*path) + " line " +
                               std::to_string(item->line) + ": " + QuoteItem(item->text) +
                               " is not a date",
                           *path);
    }
    days.push_back(DaysFromYyyymmdd(FourDigitYear(*value)));
    if (days.size() == static_cast<size_t>(formats::kCalendarDates)) break;
  }
  if (days.size() != static_cast<size_t>(formats::kCalendarDates)) {
    return Status::Error(StatusKind::kBadContent,
                         "calendar file " + QuotePath(*path) + " holds fewer than 300 dates",
                         *path);
  }
  return days;
}

// Whether the last bar of a code's daily file traded, read from the file's last record alone.
bool TradedOnLastBar(const fs::path& data_dir, int code) {
  int error = 0;
  const int fd =
      OpenRegularFile(AT_FDCWD, (data_dir / SeriesFileOf(code, formats::kDaily)).c_str(), &error);
  if (fd < 0) return false;
  char record[formats::kPriceBarSize];
  const off_t at = static_cast<off_t>(formats::kPriceFileSize - formats::kPriceBarSize);
  const bool read = ::pread(fd, record, sizeof record, at) == static_cast<ssize_t>(sizeof record);
  ::close(fd);
  return read && DecodeSeriesFile(std::string_view(record, sizeof record))[0].traded();
}

}  // namespace

int EarlierManifest::Number(const std::string& key) const {
  const auto value = ParseDouble(Value(key));
  return value ? static_cast<int>(*value) : 0;
}

std::string EarlierManifest::Value(const std::string& key) const {
  auto it = values.find(key);
  return it == values.end() ? std::string() : it->second;
}

EarlierManifest ReadEarlierManifest(const fs::path& data_dir) {
  EarlierManifest manifest;
  auto text = ReadWholeFile(data_dir / kImportManifestFile, kMaxManifestSize);
  if (!text.ok() || !text->starts_with(kManifestTitle)) return manifest;
  manifest.found = true;
  manifest.text = *text;
  std::istringstream lines(*text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    if (key == kManifestIncomplete) manifest.incomplete = true;
    if (key == kManifestFile) {
      manifest.lists_files = true;
      if (blank != std::string::npos) manifest.files.insert(line.substr(blank + 1));
      continue;
    }
    manifest.values[key] = blank == std::string::npos ? "" : line.substr(blank + 1);
  }
  return manifest;
}

std::set<std::string> EarlierImportFiles(const fs::path& data_dir,
                                         const EarlierManifest& manifest) {
  if (!manifest.found) return {};
  if (manifest.lists_files) return manifest.files;
  std::vector<std::string> named = {formats::kDailyCalendar, formats::kWeekDatesFile,
                                    formats::kMonthlyCalendar};
  for (int digit = 1; digit <= 9; ++digit) named.push_back(IndexFileName(digit));
  for (int t = 0; t < kImportTables; ++t) named.push_back(ImportTableFile(t));
  for (int code : EarlierCodes(data_dir)) {
    for (int period : kPeriods) named.push_back(SeriesFileOf(code, period));
  }
  std::set<std::string> files;
  for (const std::string& relative : named) {
    struct stat info;
    if (::lstat((data_dir / relative).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      files.insert(relative);
    }
  }
  return files;
}

StatusOr<EarlierDays> ReadEarlierDays(const fs::path& data_dir) {
  EarlierDays earlier;
  const char* names[] = {formats::kDailyCalendar, formats::kWeekDatesFile,
                         formats::kMonthlyCalendar};
  for (size_t p = 0; p < 3; ++p) {
    auto dates = ReadOldCalendar(data_dir, names[p]);
    if (!dates.ok()) return dates.status();
    earlier.calendars[p] = std::move(*dates);
  }
  earlier.last_day = earlier.calendars[0].back();
  return earlier;
}

int CodesOnLastDay(const fs::path& data_dir, const std::set<int>& codes) {
  int count = 0;
  for (int code : codes) {
    if (code != kReferenceIndexCode && TradedOnLastBar(data_dir, code)) ++count;
  }
  return count;
}

std::set<int> EarlierCodes(const fs::path& data_dir) {
  std::set<int> codes;
  std::error_code ec;
  for (const char* letter : {"d", "w", "m"}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      const fs::path folder = data_dir / letter / std::string(1, digit);
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != 5 || name[0] != letter[0]) continue;
        const int code = ParseImportCode(name.substr(1));
        if (code != 0 && SeriesFileOf(code, formats::kDaily).substr(2) ==
                             std::string(1, digit) + "/d" + name.substr(1)) {
          codes.insert(code);
        }
      }
    }
  }
  return codes;
}

StatusOr<EarlierSeries> ReadEarlierSeries(const fs::path& data_dir, int code) {
  EarlierSeries series;
  for (size_t p = 0; p < 3; ++p) {
    auto bytes = ReadWholeFile(data_dir / SeriesFileOf(code, kPeriods[p]), kMaxSeriesFileSize);
    if (bytes.ok()) {
      series.bytes[p] = std::move(*bytes);
    } else if (bytes.status().kind() != StatusKind::kNotFound) {
      return bytes.status().WithMessage(
          bytes.status().message() +
          "\n--update adds days to the earlier import's files and cannot read this one: make it "
          "a readable file again, or import afresh without --update; nothing was written");
    }
    series.bars[p] = DecodeSeriesFile(series.bytes[p] ? *series.bytes[p] : std::string());
  }
  return series;
}

std::map<int, std::array<char, formats::kStockNameSize>> EarlierNames(
    const fs::path& data_dir, const std::vector<int>& codes) {
  std::map<int, std::array<char, formats::kStockNameSize>> names;
  DataDir data(data_dir);
  IndexFiles index(data);
  for (int code : codes) {
    auto entry = LookupStockEntry(index, static_cast<float>(code));
    if (entry.ok() && entry->code != 0) names[code] = entry->name;
  }
  return names;
}

}  // namespace korvane
