#include "importer/import_prices.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

#include "base/csv_reader.h"
#include "base/file_io.h"
#include "base/number_text.h"
#include "data/data_dir.h"
#include "data/formats.h"
#include "data/price_series.h"
#include "data/stock_entry.h"
#include "data/trading_calendar.h"
#include "importer/stock_list.h"
#include "marketfiles/calendar_dates.h"
#include "marketfiles/periods.h"
#include "marketfiles/series_bars.h"
#include "marketfiles/stock_files.h"

namespace korvane {
namespace {

// The most the import reads of each kind of file whole (a larger one is refused with a message):
// far above any real file of its kind.
constexpr size_t kMaxManifestSize = size_t{1} << 20;
constexpr size_t kMaxSourceSize = size_t{2} << 30;        // a price CSV or the stock list
constexpr size_t kMaxWrittenFileSize = size_t{16} << 20;  // a file the import writes, read back

namespace fs = std::filesystem;

constexpr std::string_view kManifestTitle = "# Korvane import.";
constexpr char kIncomplete[] = "incomplete";
constexpr int kReferenceCode = 1001;
constexpr int kFirstStockCode = 1301;
constexpr float kIndexBaseLevel = 1000.0f;
constexpr int kPeriods[] = {formats::kDaily, formats::kWeekly, formats::kMonthly};

std::string Quote(const fs::path& path) { return "\"" + path.string() + "\""; }

// A failure of the input or the options: nothing is written.
ImportOutcome InputFailure(std::string message) {
  ImportOutcome outcome;
  outcome.status = Status::Error(std::move(message));
  return outcome;
}

struct Manifest {
  std::string text;
  bool found = false;
  bool incomplete = false;
  std::map<std::string, std::string> values;  // first word -> the rest of the line
};

Manifest ReadManifest(const fs::path& data_dir) {
  Manifest manifest;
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
    if (key == kIncomplete) manifest.incomplete = true;
    manifest.values[key] = blank == std::string::npos ? "" : line.substr(blank + 1);
  }
  return manifest;
}

int ManifestNumber(const Manifest& manifest, const std::string& key) {
  auto it = manifest.values.find(key);
  if (it == manifest.values.end()) return 0;
  const auto value = ParseDouble(it->second);
  return value ? static_cast<int>(*value) : 0;
}

// The 300 dates of a calendar file of an earlier import, as day numbers.
StatusOr<std::vector<int>> ReadOldCalendar(const fs::path& data_dir, const char* name) {
  const DataDir dir(data_dir);
  const auto path = dir.Find(name);
  if (!path) return Status::Error("calendar file " + Quote(data_dir / name) + " not found");
  auto text = ReadWholeFile(*path, formats::kMaxCalendarFileSize);
  if (!text.ok()) return text.status();
  std::vector<int> days;
  CsvReader reader(*text);
  while (auto item = reader.Next()) {
    const auto value = ParseFloat(item->text);
    if (!value) {
      return Status::Error("calendar file " + Quote(*path) + " line " + std::to_string(item->line) +
                           ": \"" + item->text + "\" is not a date");
    }
    days.push_back(DaysFromYyyymmdd(FourDigitYear(*value)));
    if (days.size() == static_cast<size_t>(formats::kCalendarDates)) break;
  }
  if (days.size() != static_cast<size_t>(formats::kCalendarDates)) {
    return Status::Error("calendar file " + Quote(*path) + " holds fewer than 300 dates");
  }
  return days;
}

// One calendar of the import: its 300 dates (day numbers, oldest first) and, for an update, where
// each old bar goes.
struct PeriodCalendar {
  int period = formats::kDaily;
  std::vector<int> dates;       // 300
  std::vector<int> old_to_new;  // old bar index -> new bar index, -1 when it fell out
  int first_day = 0;            // the first trading day that falls in the window
  int padded = 0;               // dates before the first trading day
  // The bar of a trading day, -1 outside the window.
  int SlotOf(int day) const {
    const int end = PeriodEnd(day, period);
    auto it = std::lower_bound(dates.begin(), dates.end(), end);
    return it != dates.end() && *it == end ? static_cast<int>(it - dates.begin()) : -1;
  }
};

// The calendar of `period` from the old dates (an update; empty otherwise) and the new trading
// days (ascending, all later than the old dates' days): the last 300 dates, filled out in front
// when there are fewer.
StatusOr<PeriodCalendar> MakeCalendar(int period, const std::vector<int>& old_dates,
                                      const std::vector<int>& new_days) {
  PeriodCalendar cal;
  cal.period = period;
  std::vector<int> dates = old_dates;
  for (int day : new_days) {
    const int end = PeriodEnd(day, period);
    if (!dates.empty() && end < dates.back()) {
      return Status::Error("the trading day " + std::to_string(Yyyymmdd(day)) +
                           " falls before the last date of the earlier import's calendar");
    }
    if (dates.empty() || end != dates.back()) dates.push_back(end);
  }
  const int kBars = formats::kCalendarDates;
  const size_t drop = dates.size() > static_cast<size_t>(kBars) ? dates.size() - kBars : 0;
  cal.old_to_new.assign(old_dates.size(), -1);
  for (size_t i = 0; i < old_dates.size(); ++i) {
    if (i >= drop) cal.old_to_new[i] = static_cast<int>(i - drop);
  }
  dates.erase(dates.begin(), dates.begin() + static_cast<std::ptrdiff_t>(drop));
  const int earliest = DaysFromYyyymmdd(kFirstImportDate);
  while (!dates.empty() && dates.size() < static_cast<size_t>(kBars)) {
    const int before = PreviousPeriodEnd(dates.front(), period);
    if (before < earliest) {
      return Status::Error(
          "the prices end too early: filling the " +
          std::string(period == formats::kDaily    ? "daily"
                      : period == formats::kWeekly ? "weekly"
                                                   : "monthly") +
          " calendar out to 300 bars would need dates before 1980, which the calendar files "
          "cannot hold");
    }
    dates.insert(dates.begin(), before);
    ++cal.padded;
    for (int& slot : cal.old_to_new) slot += slot >= 0 ? 1 : 0;
  }
  cal.dates = std::move(dates);
  return cal;
}

std::vector<int> CalendarYyyymmdd(const PeriodCalendar& cal) {
  std::vector<int> dates;
  for (int day : cal.dates) dates.push_back(Yyyymmdd(day));
  return dates;
}

// Lists the codes that have series files in an earlier import.
std::set<int> OldCodes(const fs::path& data_dir) {
  std::set<int> codes;
  std::error_code ec;
  for (const char* letter : {"d", "w", "m"}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      const fs::path folder = data_dir / letter / std::string(1, digit);
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() != 5 || name[0] != letter[0]) continue;
        const int code = ParseImportCode(name.substr(1));
        if (code != 0 && SeriesFilePath(formats::kDaily, static_cast<float>(code)).substr(2) ==
                             std::string(1, digit) + "/d" + name.substr(1)) {
          codes.insert(code);
        }
      }
    }
  }
  return codes;
}

// The equal-weighted index of the stocks: per day of the index calendar the sum of the stocks'
// day-on-day ratios (close times 1 + split / 100 over the close of the calendar day before, for
// stocks that traded on both), their number, and the turnover (close times volume).
struct IndexSums {
  std::vector<double> ratio_sum, turnover;
  std::vector<int> count;
};

// A file that exists in the directory: its bytes, or nothing.
std::optional<std::string> ExistingFile(const fs::path& path) {
  auto bytes = ReadWholeFile(path, kMaxWrittenFileSize);
  if (!bytes.ok()) return std::nullopt;
  return std::move(*bytes);
}

// Per code text of the name field: the code's digits.
std::array<char, formats::kStockNameSize> CodeName(int code) {
  return StockNameBytes(std::to_string(code));
}

class Import {
 public:
  Import(const ImportOptions& options, const ImportCallbacks& callbacks,
         const DailyRowsInput* input = nullptr)
      : options_(options), callbacks_(callbacks), input_(input) {}

  ImportOutcome Run();

 private:
  void Note(const std::string& text) {
    if (callbacks_.note) callbacks_.note(text);
  }
  void Progress(const char* stage, const char* unit, int64_t done, int64_t total) {
    if (callbacks_.progress) callbacks_.progress(stage, unit, done, total);
  }
  // Counts a bad row and reports it; false when the import is to stop.
  bool Bad(const BadRow& row) {
    ++summary_.rows_skipped;
    ++summary_.skipped_by_kind[static_cast<size_t>(row.problem)];
    if (callbacks_.bad_row) callbacks_.bad_row(row);
    if (options_.strict && !first_bad_) first_bad_ = row.message;
    return !options_.strict;
  }

  std::optional<std::string> CheckDataDir();
  std::optional<std::string> CheckDriver();
  std::optional<std::string> ReadSources();
  void TakeDailyRows();
  std::optional<std::string> MergeRows();
  // Stages a file unless the directory holds the same bytes already.
  Status Stage(const std::string& relative, const std::string& bytes);
  Status WriteSeries();
  Status WriteStockFiles();
  Status Commit();

  const ImportOptions& options_;
  const ImportCallbacks& callbacks_;
  const DailyRowsInput* input_;
  ImportSummary summary_;
  std::optional<std::string> first_bad_;

  Manifest manifest_;
  bool dir_existed_ = false;
  bool earlier_import_ = false;
  std::vector<ListedStock> listed_;
  std::vector<std::string> source_names_;
  uint32_t index_source_ = UINT32_MAX;
  PriceRows rows_;
  bool synthetic_index_ = false;

  // The calendars and what an update found.
  std::vector<PeriodCalendar> calendars_;
  std::vector<int> new_days_;
  int last_old_day_ = 0;  // update: the last daily date of the earlier import
  std::set<int> old_codes_;

  FileSet files_;
  std::set<std::string> kept_;  // relative paths written or found unchanged
  std::vector<fs::path> created_folders_;
  std::set<int> written_codes_;
};

std::optional<std::string> Import::CheckDataDir() {
  const fs::path& dir = options_.data_dir;
  std::error_code ec;
  dir_existed_ = fs::exists(dir, ec);
  if (dir_existed_ && !fs::is_directory(dir, ec)) {
    return Quote(dir) + " is a file; --to names the folder to write the data directory into";
  }
  manifest_ = ReadManifest(dir);
  earlier_import_ = manifest_.found;
  const bool empty = !dir_existed_ || fs::directory_iterator(dir, ec) == fs::directory_iterator();
  if (!earlier_import_ && !empty) {
    return Quote(dir) +
           " already holds files that Korvane did not import; choose an empty folder or one an "
           "earlier import wrote";
  }
  if (options_.update && !earlier_import_) {
    return Quote(dir) + " holds no earlier import to add days to; import without --update first";
  }
  if (options_.update && manifest_.incomplete) {
    return Quote(dir) +
           ": the last import into it was interrupted while its files were replaced; import "
           "afresh without --update";
  }
  summary_.replaced_previous = earlier_import_ && !options_.update;
  summary_.updated = options_.update;
  return std::nullopt;
}

// The driver file may be written only where there is none, or where it names this directory.
std::optional<std::string> Import::CheckDriver() {
  if (!options_.driver_workdir) return std::nullopt;
  const fs::path path = *options_.driver_workdir / formats::kDriverFile;
  std::error_code ec;
  if (!fs::exists(path, ec)) return std::nullopt;
  auto text = ReadWholeFile(path, formats::kMaxDriverFileSize);
  if (!text.ok()) return text.status().message();
  CsvReader reader(*text);
  const auto item = reader.Next();
  fs::path named = item ? fs::path(item->text) : fs::path();
  if (named.is_relative()) named = *options_.driver_workdir / named;
  if (item && fs::weakly_canonical(named, ec) == fs::weakly_canonical(options_.data_dir, ec)) {
    return std::nullopt;
  }
  return Quote(path) + " already names the data directory \"" + (item ? item->text : "") +
         "\"; remove it, or leave out --driver";
}

std::optional<std::string> Import::ReadSources() {
  struct Source {
    fs::path path;
    int file_code = 0;
    bool index = false;
  };
  std::vector<Source> files;
  std::error_code ec;
  for (const fs::path& source : options_.sources) {
    if (fs::is_directory(source, ec)) {
      std::vector<fs::path> names;
      for (fs::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) names.push_back(it->path());
      }
      if (ec) return Quote(source) + ": cannot list the folder: " + ec.message();
      std::sort(names.begin(), names.end());
      int passed_over = 0;
      std::string example;
      for (const fs::path& name : names) {
        std::string code_text;
        const int code = CodeOfFileName(name.filename().string(), &code_text);
        if (code != 0) {
          files.push_back({name, code, false});
        } else if (!code_text.empty()) {
          Note(Quote(name) + " passed over: \"" + code_text +
               "\" is not a code the files can hold (four digits)");
        } else {
          ++passed_over;
          if (example.empty()) example = name.filename().string();
        }
      }
      if (passed_over > 0) {
        Note(Quote(source) + ": " + std::to_string(passed_over) +
             " file(s) passed over that are not named by a code with .csv (such as \"" + example +
             "\")");
      }
    } else if (fs::exists(source, ec)) {
      files.push_back({source, CodeOfFileName(source.filename().string()), false});
    } else {
      return Quote(source) + ": no such file or folder";
    }
  }
  if (options_.index_file) {
    if (!fs::is_regular_file(*options_.index_file, ec)) {
      return Quote(*options_.index_file) + ": no such file (--index)";
    }
    files.push_back({*options_.index_file, kReferenceCode, true});
  }
  if (files.empty()) return std::string("no price files found in the sources given");

  int64_t total = 0;
  for (const Source& f : files) total += static_cast<int64_t>(fs::file_size(f.path, ec));
  int64_t done = 0;
  constexpr int64_t kKiB = 1 << 10;
  Progress("reading", "KB", 0, total / kKiB);
  for (const Source& f : files) {
    auto bytes = ReadWholeFile(f.path, kMaxSourceSize);
    if (!bytes.ok()) return bytes.status().message();
    PriceFileOptions file_options;
    file_options.name = f.path.string();
    file_options.source = static_cast<uint32_t>(source_names_.size());
    file_options.file_code = f.file_code;
    file_options.force_code = f.index;
    if (f.index) index_source_ = file_options.source;
    source_names_.push_back(file_options.name);
    PriceFileCallbacks file_callbacks;
    file_callbacks.bad_row = [this](const BadRow& row) { return Bad(row); };
    file_callbacks.unstorable_code = [&](const std::string& code, int64_t count) {
      Note(Quote(f.path) + ": code \"" + code + "\" (" + std::to_string(count) +
           " rows) passed over: the files hold four-digit codes only");
    };
    file_callbacks.progress = [&](size_t bytes_read) {
      Progress("reading", "KB", (done + static_cast<int64_t>(bytes_read)) / kKiB, total / kKiB);
    };
    auto read = ReadPriceFile(*bytes, file_options, file_callbacks, rows_);
    if (!read.ok()) return read.status().message();
    done += static_cast<int64_t>(bytes->size());
    ++summary_.files_read;
    summary_.rows += read->rows;
    summary_.rows_without_trade += read->no_trade;
    summary_.rows_unstorable += read->unstorable;
    if (read->stopped) break;
  }
  Progress("reading", "KB", total / kKiB, total / kKiB);
  return std::nullopt;
}

// The rows given in memory, checked as the rows of a file are.
void Import::TakeDailyRows() {
  auto take = [&](int code, const std::vector<DailyRow>& rows, uint32_t source) {
    for (const DailyRow& r : rows) {
      ++summary_.rows;
      const std::string where = "\"" + source_names_[source] + "\" code " + std::to_string(code) +
                                " on " + std::to_string(r.yyyymmdd) + ": ";
      auto bad = [&](RowProblem problem, const std::string& what) {
        Bad(BadRow{problem, source_names_[source], 0, where + what});
      };
      const int year = r.yyyymmdd / 10000, month = r.yyyymmdd / 100 % 100, mday = r.yyyymmdd % 100;
      if (!IsCivilDate(year, month, mday)) {
        bad(RowProblem::kBadDate, "not a date");
        continue;
      }
      if (r.yyyymmdd < kFirstImportDate || r.yyyymmdd > kLastImportDate) {
        bad(RowProblem::kDateOutOfRange, "the date lies outside 1980-01-01 to 2079-12-31");
        continue;
      }
      const double prices[] = {r.open, r.high, r.low, r.close};
      bool none = true;
      for (double p : prices) none = none && (std::isnan(p) || p == 0);
      if (none && (std::isnan(r.volume) || r.volume == 0)) {
        ++summary_.rows_without_trade;
        continue;
      }
      SeriesBar bar{static_cast<float>(r.open),
                    static_cast<float>(r.high),
                    static_cast<float>(r.low),
                    static_cast<float>(r.close),
                    r.volume,
                    0};
      if (!(bar.open > 0 && bar.high > 0 && bar.low > 0 && bar.close > 0)) {
        bad(RowProblem::kPriceNotAboveZero, "a price is not above 0");
        continue;
      }
      if (bar.high < bar.low) {
        bad(RowProblem::kHighBelowLow, "the high is below the low");
        continue;
      }
      if (!(r.volume >= 0)) {
        bad(RowProblem::kNegativeVolume, "the volume is not 0 or above");
        continue;
      }
      double pct = 0;
      if (r.split != 0) {
        switch (input_->split_form) {
          case SplitForm::kFactor:
            pct = std::round(100.0 / r.split - 100.0);
            break;
          case SplitForm::kPercent:
            pct = r.split;
            break;
          case SplitForm::kRatio:
            pct = std::round(100.0 * r.split - 100.0);
            break;
        }
      }
      if (!(pct > -100 && pct <= 32767 && pct == std::trunc(pct))) {
        bad(RowProblem::kBadSplit, "the split is not a split the series files can hold");
        continue;
      }
      if (input_->prices != PriceAdjustment::kAdjusted) bar.split = static_cast<int16_t>(pct);
      rows_.by_code[static_cast<size_t>(code)].push_back(
          PriceRow{DaysFromCivil(year, month, mday), source, 0, bar});
    }
  };
  source_names_.push_back(input_->source);
  for (const CodeDailyRows& code : input_->codes) {
    if (code.code < kFirstImportCode || code.code > kLastImportCode) {
      Note("\"" + input_->source + "\": code " + std::to_string(code.code) +
           " passed over: the files hold four-digit codes only");
      summary_.rows_unstorable += static_cast<int64_t>(code.rows.size());
      continue;
    }
    take(code.code, code.rows, 0);
  }
  if (input_->reference_index) {
    source_names_.push_back(input_->source + " (reference index)");
    index_source_ = 1;
    take(kReferenceCode, *input_->reference_index, 1);
  }
}

// Sorts each code's rows by date and passes over the second row of a date.
std::optional<std::string> Import::MergeRows() {
  for (int code = kFirstImportCode; code <= kLastImportCode; ++code) {
    std::vector<PriceRow>& list = rows_.by_code[static_cast<size_t>(code)];
    if (list.empty()) continue;
    auto by_day = [](const PriceRow& a, const PriceRow& b) { return a.day < b.day; };
    if (!std::is_sorted(list.begin(), list.end(), by_day)) {
      std::stable_sort(list.begin(), list.end(), by_day);
    }
    size_t kept = 1;
    for (size_t i = 1; i < list.size(); ++i) {
      if (list[i].day == list[kept - 1].day) {
        const PriceRow& first = list[kept - 1];
        const PriceRow& again = list[i];
        BadRow row;
        row.problem = RowProblem::kDuplicateDate;
        row.file = source_names_[again.source];
        row.line = static_cast<int>(again.line);
        row.message = "\"" + row.file + "\" line " + std::to_string(row.line) +
                      ": a second row for code " + std::to_string(code) + " on " +
                      std::to_string(Yyyymmdd(again.day)) + " (the first is \"" +
                      source_names_[first.source] + "\" line " + std::to_string(first.line) + ")";
        if (!Bad(row)) return std::nullopt;
        continue;
      }
      list[kept++] = list[i];
    }
    list.resize(kept);
  }
  return std::nullopt;
}

Status Import::Stage(const std::string& relative, const std::string& bytes) {
  const fs::path path = options_.data_dir / relative;
  kept_.insert(relative);
  if (earlier_import_) {
    if (auto existing = ExistingFile(path); existing && *existing == bytes) {
      ++summary_.files_unchanged;
      return Status();
    }
  }
  ++summary_.files_written;
  return files_.Add(path, bytes);
}

Status Import::WriteSeries() {
  const fs::path& dir = options_.data_dir;
  std::error_code ec;
  for (const char* letter : {"d", "w", "m"}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      const fs::path folder = dir / letter / std::string(1, digit);
      if (fs::exists(folder, ec)) continue;
      for (fs::path p = folder; p != dir && !fs::exists(p, ec); p = p.parent_path()) {
        created_folders_.push_back(p);
      }
      fs::create_directories(folder, ec);
      if (ec) return Status::Error(Quote(folder) + ": cannot create: " + ec.message());
    }
  }

  // The codes to write: those with rows, and for an update every code with files.
  std::set<int> codes = old_codes_;
  for (int code = kFirstImportCode; code <= kLastImportCode; ++code) {
    if (!rows_.by_code[static_cast<size_t>(code)].empty()) codes.insert(code);
  }
  const bool make_index = synthetic_index_;
  if (make_index) codes.insert(kReferenceCode);

  // Trading days of the index calendar: every day read (an import), or the last old day and the
  // new days (an update), so that each day's index compares with the day before.
  std::vector<int> index_days;
  if (options_.update) index_days.push_back(last_old_day_);
  index_days.insert(index_days.end(), new_days_.begin(), new_days_.end());
  IndexSums sums;
  sums.ratio_sum.assign(index_days.size(), 0.0);
  sums.turnover.assign(index_days.size(), 0.0);
  sums.count.assign(index_days.size(), 0);
  auto index_of = [&](int day) {
    auto it = std::lower_bound(index_days.begin(), index_days.end(), day);
    return it != index_days.end() && *it == day ? static_cast<int>(it - index_days.begin()) : -1;
  };

  std::array<std::vector<SeriesBar>, 3> bars;
  std::array<std::vector<SeriesBar>, 3> old_bars;
  int done = 0;
  const int total = static_cast<int>(codes.size());
  auto write_code = [&](int code, const std::vector<PriceRow>& rows) -> Status {
    const bool had_files = old_codes_.count(code) > 0;
    for (size_t p = 0; p < 3; ++p) {
      bars[p].assign(formats::kPriceBarsPerFile, SeriesBar{});
      if (!had_files) continue;
      const std::string relative = SeriesFilePath(kPeriods[p], static_cast<float>(code));
      const auto existing = ExistingFile(dir / relative);
      old_bars[p] = DecodeSeriesFile(existing ? *existing : std::string());
      const PeriodCalendar& cal = calendars_[p];
      for (size_t k = 0; k < cal.old_to_new.size(); ++k) {
        if (cal.old_to_new[k] >= 0)
          bars[p][static_cast<size_t>(cal.old_to_new[k])] = old_bars[p][k];
      }
    }
    // The stocks' part of the index: the day before the first new day comes from the old file.
    const bool in_index = make_index && code >= kFirstStockCode;
    float prev_close = 0;
    int prev_index = -1;
    if (in_index && had_files && options_.update) {
      const SeriesBar& last = old_bars[0][formats::kPriceBarsPerFile - 1];
      if (last.traded()) {
        prev_close = last.close;
        prev_index = 0;
      }
    }
    bool any = had_files;
    for (const PriceRow& row : rows) {
      for (size_t p = 0; p < 3; ++p) {
        const int slot = calendars_[p].SlotOf(row.day);
        if (slot < 0) continue;
        AddDayToBar(bars[p][static_cast<size_t>(slot)], row.bar);
        any = true;
      }
      if (in_index) {
        const int at = index_of(row.day);
        if (at >= 0) {
          if (prev_index >= 0 && at == prev_index + 1) {
            sums.ratio_sum[static_cast<size_t>(at)] +=
                static_cast<double>(row.bar.close) * (1.0 + row.bar.split / 100.0) / prev_close;
            ++sums.count[static_cast<size_t>(at)];
          }
          sums.turnover[static_cast<size_t>(at)] +=
              static_cast<double>(row.bar.close) * row.bar.volume;
          prev_close = row.bar.close;
          prev_index = at;
        }
      }
    }
    Progress("writing", "codes", ++done, total);
    if (!any) {
      ++summary_.codes_outside_window;
      return Status();
    }
    written_codes_.insert(code);
    if (!had_files && options_.update) ++summary_.codes_new;
    for (size_t p = 0; p < 3; ++p) {
      const std::string relative = SeriesFilePath(kPeriods[p], static_cast<float>(code));
      if (Status st = Stage(relative, EncodeSeriesFile(bars[p])); !st.ok()) return st;
    }
    return Status();
  };

  Progress("writing", "codes", 0, total);
  for (int code : codes) {
    if (code == kReferenceCode && make_index) continue;  // formed from the others, last
    if (Status st = write_code(code, rows_.by_code[static_cast<size_t>(code)]); !st.ok()) {
      return st;
    }
  }
  if (make_index) {
    // The level starts at 1000 on the first day (an import) or goes on from the old file's last
    // bar (an update), and moves each day by the mean ratio of the stocks, stored as a float.
    float level = kIndexBaseLevel;
    if (options_.update) {
      const auto existing =
          ExistingFile(dir / SeriesFilePath(formats::kDaily, static_cast<float>(kReferenceCode)));
      const SeriesBar last =
          DecodeSeriesFile(existing ? *existing : std::string())[formats::kPriceBarsPerFile - 1];
      if (last.traded()) level = last.close;
    }
    std::vector<PriceRow> index_rows;
    for (size_t i = options_.update ? 1 : 0; i < index_days.size(); ++i) {
      if (sums.count[i] > 0) {
        level = static_cast<float>(level * (sums.ratio_sum[i] / sums.count[i]));
      }
      PriceRow row;
      row.day = index_days[i];
      row.bar = SeriesBar{level, level, level, level, sums.turnover[i], 0};
      index_rows.push_back(row);
    }
    if (Status st = write_code(kReferenceCode, index_rows); !st.ok()) return st;
  }
  summary_.codes = static_cast<int>(written_codes_.size());
  return Status();
}

Status Import::WriteStockFiles() {
  const fs::path& dir = options_.data_dir;
  // Names: the stock list's, else an earlier import's, else the code.
  std::map<int, std::array<char, formats::kStockNameSize>> names;
  if (options_.update) {
    DataDir data(dir);
    IndexFiles index(data);
    for (int code : written_codes_) {
      auto entry = LookupStockEntry(index, static_cast<float>(code));
      if (entry.ok() && entry->code != 0) names[code] = entry->name;
    }
  }
  std::set<int> listed_codes;
  for (const ListedStock& stock : listed_) {
    listed_codes.insert(stock.code);
    if (!written_codes_.count(stock.code)) {
      ++summary_.listed_without_prices;
      continue;
    }
    if (stock.name.empty()) continue;
    bool replaced = false;
    names[stock.code] = StockNameBytes(stock.name, &replaced);
    if (replaced) {
      Note((options_.stock_list ? Quote(*options_.stock_list) : std::string("the stock list")) +
           " line " + std::to_string(stock.line) + ": the name \"" + stock.name +
           "\" holds characters Shift-JIS cannot, written as \"?\"");
    }
  }
  std::vector<StockEntry> entries;
  for (int code : written_codes_) {
    StockEntry entry;
    entry.code = static_cast<float>(code);
    auto it = names.find(code);
    entry.name = it != names.end() ? it->second : CodeName(code);
    entries.push_back(entry);
  }
  const std::array<std::string, 10> index_files = EncodeIndexFiles(entries);
  for (int digit = 1; digit <= 9; ++digit) {
    if (Status st = Stage(IndexFileName(digit), index_files[static_cast<size_t>(digit)]);
        !st.ok()) {
      return st;
    }
  }
  if (summary_.stock_list) {
    for (int t = 0; t < kImportTables; ++t) {
      std::vector<int> codes;
      for (const ListedStock& stock : listed_) {
        if (stock.tables[static_cast<size_t>(t)]) codes.push_back(stock.code);
      }
      std::sort(codes.begin(), codes.end());
      if (Status st = Stage(ImportTableFile(t), CodeTableText(codes)); !st.ok()) return st;
    }
  } else if (options_.update) {
    // The tables of the earlier import stay as they are.
    for (int t = 0; t < kImportTables; ++t) kept_.insert(ImportTableFile(t));
  }

  const std::pair<const char*, bool> calendar_files[] = {{formats::kDailyCalendar, false},
                                                         {formats::kWeekDatesFile, true},
                                                         {formats::kMonthlyCalendar, false}};
  for (size_t p = 0; p < 3; ++p) {
    const auto& [name, ten_a_line] = calendar_files[p];
    if (Status st = Stage(name, CalendarText(CalendarYyyymmdd(calendars_[p]), ten_a_line));
        !st.ok()) {
      return st;
    }
  }
  return Status();
}

Status Import::Commit() {
  const fs::path& dir = options_.data_dir;
  std::string manifest(kManifestTitle);
  manifest +=
      " Written by \"korvane-cli import\"; an import may write over this folder, and "
      "--update adds the days after the last one.\r\n";
  std::string body;
  body += "first-date " + std::to_string(summary_.first_date) + "\r\n";
  body += "last-date " + std::to_string(summary_.last_date) + "\r\n";
  body +=
      std::string("reference-index ") + (synthetic_index_ ? "equal-weighted" : "given") + "\r\n";
  body += "codes " + std::to_string(summary_.codes) + "\r\n";
  body += std::string("stock-list ") +
          (summary_.stock_list || manifest_.values["stock-list"] == "yes" ? "yes" : "no") + "\r\n";
  if (files_.size() > 0 || manifest_.text != manifest + body) {
    // While the files are renamed the manifest says so: an interrupted rename leaves a folder
    // that an import may write over but --update refuses.
    if (Status st =
            WriteFileAtomically(dir / kImportManifestFile, manifest + kIncomplete + "\r\n" + body);
        !st.ok()) {
      return st;
    }
    if (Status st = files_.Commit(); !st.ok()) return st;
    if (Status st = WriteFileAtomically(dir / kImportManifestFile, manifest + body); !st.ok()) {
      return st;
    }
  }
  // Writing over an earlier import: its files that the new one does not hold go.
  if (earlier_import_ && !options_.update) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file(ec)) continue;
      const std::string relative = fs::relative(it->path(), dir, ec).generic_string();
      std::string lower = relative;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (kept_.count(relative) || relative == kImportManifestFile || lower == "kenkubun.tbl") {
        continue;
      }
      stale.push_back(it->path());
    }
    for (const fs::path& path : stale) {
      if (fs::remove(path, ec)) ++summary_.files_removed;
    }
  }
  return Status();
}

ImportOutcome Import::Run() {
  summary_.data_dir = options_.data_dir;
  if (!input_ && options_.sources.empty() && !options_.index_file) {
    return InputFailure("no sources given: name CSV files or folders of per-code CSV files");
  }
  if (auto problem = CheckDataDir()) return InputFailure(*problem);
  if (auto problem = CheckDriver()) return InputFailure(*problem);
  if (input_) {
    if (input_->stocks) {
      listed_ = *input_->stocks;
      summary_.listed = static_cast<int>(listed_.size());
      summary_.stock_list = true;
    }
    TakeDailyRows();
  } else if (options_.stock_list) {
    auto bytes = ReadWholeFile(*options_.stock_list, kMaxSourceSize);
    if (!bytes.ok()) return InputFailure("stock list " + bytes.status().message());
    auto list = ReadStockList(*bytes, options_.stock_list->string(),
                              [this](const std::string& text) { Note(text); });
    if (!list.ok()) return InputFailure(list.status().message());
    listed_ = std::move(*list);
    summary_.listed = static_cast<int>(listed_.size());
    summary_.stock_list = true;
  }
  if (!input_) {
    if (auto problem = ReadSources()) return InputFailure(*problem);
  }
  if (!first_bad_) {
    if (auto problem = MergeRows()) return InputFailure(*problem);
  }
  if (first_bad_) {
    return InputFailure(*first_bad_ + "\n--strict: stopped at this bad row; nothing was written");
  }

  // Where the reference index comes from.
  const std::vector<PriceRow>& reference = rows_.by_code[kReferenceCode];
  if (index_source_ != UINT32_MAX) {
    for (const PriceRow& row : reference) {
      if (row.source != index_source_) {
        return InputFailure("rows of the reference index 1001 come both from --index and from \"" +
                            source_names_[row.source] + "\"; keep one of them");
      }
    }
  }
  const std::string& old_reference = manifest_.values["reference-index"];
  if (options_.update) {
    synthetic_index_ = old_reference == "equal-weighted";
    if (synthetic_index_ && !reference.empty()) {
      return InputFailure(
          "the earlier import made the reference index 1001 as an equal-weighted index of the "
          "stocks; import afresh to take 1001 from the rows given");
    }
  } else {
    synthetic_index_ = reference.empty();
  }

  // An update takes the days after its last one.
  std::array<std::vector<int>, 3> old_dates;
  if (options_.update) {
    const char* names[] = {formats::kDailyCalendar, formats::kWeekDatesFile,
                           formats::kMonthlyCalendar};
    for (size_t p = 0; p < 3; ++p) {
      auto dates = ReadOldCalendar(options_.data_dir, names[p]);
      if (!dates.ok()) return InputFailure(dates.status().message());
      old_dates[p] = std::move(*dates);
    }
    last_old_day_ = old_dates[0].back();
    for (auto& list : rows_.by_code) {
      const auto first_new =
          std::upper_bound(list.begin(), list.end(), last_old_day_,
                           [](int day, const PriceRow& row) { return day < row.day; });
      summary_.rows_already_imported += first_new - list.begin();
      list.erase(list.begin(), first_new);
    }
    old_codes_ = OldCodes(options_.data_dir);
  }
  std::vector<bool> is_day;
  int min_day = INT32_MAX, max_day = INT32_MIN;
  for (const auto& list : rows_.by_code) {
    if (list.empty()) continue;
    min_day = std::min(min_day, list.front().day);
    max_day = std::max(max_day, list.back().day);
  }
  if (min_day <= max_day) {
    is_day.assign(static_cast<size_t>(max_day - min_day + 1), false);
    for (const auto& list : rows_.by_code) {
      for (const PriceRow& row : list) is_day[static_cast<size_t>(row.day - min_day)] = true;
      summary_.splits += static_cast<int>(
          std::count_if(list.begin(), list.end(), [](const PriceRow& r) { return r.bar.split; }));
    }
    for (size_t i = 0; i < is_day.size(); ++i) {
      if (is_day[i]) new_days_.push_back(min_day + static_cast<int>(i));
    }
  }
  if (new_days_.empty() && !options_.update) {
    return InputFailure("no rows with prices found in the sources; nothing to import");
  }
  summary_.days = static_cast<int>(new_days_.size());
  for (size_t p = 0; p < 3; ++p) {
    auto cal = MakeCalendar(kPeriods[p], old_dates[p], new_days_);
    if (!cal.ok()) return InputFailure(cal.status().message());
    calendars_.push_back(std::move(*cal));
  }
  summary_.padded_days = calendars_[0].padded;
  if (options_.update) {
    summary_.first_date = ManifestNumber(manifest_, "first-date");
    summary_.last_date =
        new_days_.empty() ? ManifestNumber(manifest_, "last-date") : Yyyymmdd(new_days_.back());
  } else {
    summary_.first_date = Yyyymmdd(new_days_.front());
    summary_.last_date = Yyyymmdd(new_days_.back());
  }
  if (synthetic_index_) {
    summary_.reference = "an equal-weighted index of the stocks (the rows hold no 1001)";
  } else if (options_.index_file) {
    summary_.reference = "from " + options_.index_file->string();
  } else if (input_ && input_->reference_index) {
    summary_.reference = "from " + input_->source;
  } else if (options_.update && reference.empty()) {
    summary_.reference =
        "from the earlier import; no rows of 1001 for the new days, so the screening date at "
        "start-up stays on its last bar";
  } else {
    summary_.reference = "from the rows of 1001 in the sources";
  }

  // Writing: everything goes to temporary files first.
  ImportOutcome outcome;
  outcome.writing = true;
  Status status = WriteSeries();
  if (status.ok()) status = WriteStockFiles();
  if (status.ok()) status = Commit();
  if (!status.ok()) {
    files_.Discard();
    std::error_code ec;
    for (const fs::path& folder : created_folders_) fs::remove(folder, ec);
    if (!dir_existed_) fs::remove_all(options_.data_dir, ec);
    outcome.status = status;
    return outcome;
  }
  if (options_.driver_workdir) {
    std::string named = options_.data_dir.string();
    if (!options_.data_dir.is_absolute() && *options_.driver_workdir != fs::path(".")) {
      named = fs::absolute(options_.data_dir).lexically_normal().string();
    }
    if (!named.empty() && named.back() != '/') named += '/';
    const fs::path driver = *options_.driver_workdir / formats::kDriverFile;
    if (Status st = WriteFileAtomically(driver, "\"" + named + "\"\r\n"); !st.ok()) {
      outcome.status = st;
      return outcome;
    }
    summary_.driver = driver.string();
  }
  outcome.writing = false;
  outcome.summary = summary_;
  return outcome;
}

}  // namespace

ImportOutcome ImportPrices(const ImportOptions& options, const ImportCallbacks& callbacks) {
  Import import(options, callbacks);
  return import.Run();
}

ImportOutcome ImportDailyRows(const DailyRowsInput& input, const ImportTarget& target,
                              const ImportCallbacks& callbacks) {
  ImportOptions options;
  static_cast<ImportTarget&>(options) = target;
  Import import(options, callbacks, &input);
  return import.Run();
}

std::optional<int> LastImportedDate(const std::filesystem::path& data_dir) {
  const Manifest manifest = ReadManifest(data_dir);
  if (!manifest.found || manifest.incomplete) return std::nullopt;
  const int last = ManifestNumber(manifest, "last-date");
  if (last == 0) return std::nullopt;
  return last;
}

}  // namespace korvane
