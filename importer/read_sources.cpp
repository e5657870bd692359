#include "importer/read_sources.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "base/message_text.h"
#include "importer/csv_stream.h"
#include "importer/ordered_worker.h"
#include "importer/price_csv.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kKiB = 1 << 10;

// Bytes in KB for the progress lines, rounded up: a file of a few hundred bytes reads "1 of 1 KB",
// never "0 of 0 KB".
int64_t KiB(int64_t bytes) { return (bytes + kKiB - 1) / kKiB; }

// What every reading step counts into, and reports through.
struct ReadState {
  SourceRows& rows;
  ImportSummary& summary;
  const ImportCallbacks& callbacks;
  const ReadingOptions& reading;
};

void Note(ReadState& state, const std::string& text) {
  if (state.callbacks.note) state.callbacks.note(text);
}

// Counts a bad row and reports it; false when the reading is to stop (--strict).
bool CountBad(ReadState& state, const BadRow& row) {
  state.summary.bad_rows[static_cast<size_t>(row.problem)].Add(row.message);
  if (state.callbacks.bad_row) state.callbacks.bad_row(row);
  if (!state.reading.strict) return true;
  if (!state.rows.first_bad) state.rows.first_bad = row;
  return false;
}

void CountPassed(ReadState& state, PassOver kind, const std::string& name, int64_t count = 1) {
  state.summary.passed_over[static_cast<size_t>(kind)].Add(name, count);
}

// A good row: counted on its day; passed over when an update has its day already, else stored.
Status TakeRow(ReadState& state, int code, const PriceRow& row) {
  state.rows.days.Add(code, row.day, row.bar.volume);
  if (code == kReferenceIndexCode) {
    state.rows.reference_rows = true;
    if (row.source != state.rows.index_source && !state.rows.reference_source) {
      state.rows.reference_source = state.rows.names[row.source];
    }
  }
  if (row.day <= state.reading.after_day) {
    CountPassed(
        state, PassOver::kRowAlreadyImported,
        QuoteText(state.rows.names[row.source]) +
            (row.line > 0 ? " line " + std::to_string(row.line) : " code " + std::to_string(code)));
    return Status();
  }
  return state.rows.store.Add(code, row);
}

// The good rows of the files, stored (TakeRow) on a second thread while the first reads on, a
// batch at a time in the files' order. Only the store, the day tally and the count of rows an
// update has already see them; whatever the reading reports to the caller waits for the rows
// before it (Drain), so that a failure to store a row stops the reading where it stops without
// the second thread.
using RowTaker = OrderedWorker<std::pair<int, PriceRow>>;
constexpr size_t kRowBatch = 8192;

// How a source's splits are read, from what its rows say.
void RecordReading(ReadState& state, const SplitEvidence& evidence) {
  const std::string& name = state.rows.names[state.rows.readings.size()];
  const PriceReading reading = ReadingOf(state.reading.prices, evidence);
  SourceReading source;
  source.raw = reading.raw;
  source.repeats = evidence.repeats;
  state.rows.readings.push_back(std::move(source));
  for (const auto& [code, day] : evidence.repeats) {
    CountPassed(state, PassOver::kSplitRepeated,
                QuoteText(name) + ": code " + std::to_string(code) + " on " +
                    std::to_string(Yyyymmdd(day)));
  }
  if (evidence.splits() == 0) return;
  PriceReadings& prices = state.summary.prices;
  ++(reading.raw ? prices.files_raw : prices.files_adjusted);
  (reading.raw ? prices.splits_applied : prices.splits_not_applied) += evidence.splits();
  if (reading.contradicts) {
    prices.contradicting.Add(QuoteText(name));
    Note(state,
         QuoteText(name) + ": the prices contradict themselves: on " +
             std::to_string(evidence.raw) + " split day(s) the close moved by the split " +
             "(prices as traded), on " + std::to_string(evidence.adjusted) +
             " it did not (prices adjusted already); read as " +
             (reading.raw ? "traded, its splits recorded" : "adjusted, its splits left out") +
             "; --prices raw or --prices adjusted decides");
  }
}

struct SourceFile {
  fs::path path;
  int code = 0;
  bool index = false;
  // A file in a folder not named by a code ("prices_2024.csv", "20241224.csv"): read when its
  // header gives the codes (a Code column, tickers), else passed over.
  bool codes_needed = false;
};

// A name whose text before the first separator looks like a code, but one the files cannot hold
// ("130A", "72030"), not another name ("prices", "20241224").
bool LooksLikeCode(const std::string& code_text) {
  return !code_text.empty() && code_text[0] >= '0' && code_text[0] <= '9' &&
         (code_text.size() == 4 || code_text.size() == 5);
}

// The per-code files of a folder: named by a code with ".csv" or ".txt"; other such files are
// read when their header gives the codes; the rest are counted and named.
Status ListFolder(const fs::path& folder, std::vector<SourceFile>& files, ReadState& state) {
  std::error_code ec;
  std::vector<fs::path> names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path());
  }
  if (ec) {
    return Status::Error(KindOfErrno(ec.value()),
                         QuotePath(folder) + ": cannot list the folder: " + ec.message(), folder);
  }
  std::sort(names.begin(), names.end());
  int not_named = 0;
  for (const fs::path& path : names) {
    const std::string name = path.filename().string();
    std::string code_text;
    const int code = CodeOfFileName(name, &code_text);
    const bool regular = fs::is_regular_file(path, ec);
    if (code != 0 && regular) {
      if (fs::file_size(path, ec) == 0) {
        CountPassed(state, PassOver::kFileEmpty, QuotePath(path));
        continue;
      }
      files.push_back({path, code, false});
    } else if (code != 0 || (!code_text.empty() && !regular)) {
      CountPassed(state, PassOver::kFileNotRegular, QuotePath(path));
      Note(state, QuotePath(path) + " passed over: it is not a regular file");
    } else if (LooksLikeCode(code_text)) {
      CountPassed(state, PassOver::kFileUnstorableCode, QuotePath(path));
      Note(state, QuotePath(path) + " passed over: " + QuoteItem(code_text) +
                      " is not a code the files can hold (four digits)");
    } else if (!code_text.empty() && regular) {
      files.push_back({path, 0, false, true});
    } else if (regular) {
      CountPassed(state, PassOver::kFileNotNamedByCode, QuotePath(path));
      ++not_named;
    }
  }
  if (not_named > 0) {
    Note(state, QuotePath(folder) + ": " + std::to_string(not_named) +
                    " file(s) passed over that are not named by a code with .csv or .txt");
  }
  return Status();
}

StatusOr<std::vector<SourceFile>> ListSources(const ImportOptions& options, ReadState& state) {
  std::vector<SourceFile> files;
  std::error_code ec;
  for (const fs::path& source : options.sources) {
    if (fs::is_directory(source, ec)) {
      if (Status st = ListFolder(source, files, state); !st.ok()) return st;
    } else if (fs::exists(source, ec)) {
      files.push_back({source, CodeOfFileName(source.filename().string()), false});
    } else {
      return Status::Error(StatusKind::kNotFound, QuotePath(source) + ": no such file or folder",
                           source);
    }
  }
  if (options.index_file) {
    if (!fs::exists(*options.index_file, ec)) {
      return Status::Error(StatusKind::kNotFound,
                           QuotePath(*options.index_file) + ": no such file (--index)",
                           *options.index_file);
    }
    files.push_back({*options.index_file, kReferenceIndexCode, true});
  }
  if (files.empty()) {
    return Status::Error(StatusKind::kNotFound, "no price files found in the sources given");
  }
  return files;
}

// Whether the header of a file not named by a code gives the codes of its rows; false for a
// header that cannot be read as one of prices.
StatusOr<bool> HeaderGivesCodes(const fs::path& path) {
  auto source = FileSource::Open(path);
  if (!source.ok()) return source.status();
  CsvStream stream(**source, path.string());
  auto header = ReadPriceHeader(stream, path.string());
  if (!header.ok()) {
    if (header.status().kind() == StatusKind::kBadContent) return false;
    return header.status();
  }
  return header->code >= 0 || header->title_code != 0 || header->lines == 3;
}

// Reads one file's rows into the store through `taker`; `done` and `total` in bytes for the
// progress.
Status ReadOneFile(const SourceFile& file, ReadState& state, RowTaker& taker, int64_t& done,
                   int64_t total) {
  if (file.codes_needed) {
    auto codes = HeaderGivesCodes(file.path);
    if (!codes.ok()) return codes.status();
    if (!*codes) {
      std::error_code ec;
      done += static_cast<int64_t>(fs::file_size(file.path, ec));
      CountPassed(state, PassOver::kFileNotNamedByCode, QuotePath(file.path));
      Note(state, QuotePath(file.path) +
                      " passed over: not named by a code, and its header names no Code column");
      return Status();
    }
  }
  auto source = FileSource::Open(file.path);
  if (!source.ok()) return source.status();
  const std::string name = file.path.string();
  CsvStream stream(**source, name);
  PriceFileOptions options;
  options.name = name;
  options.source = static_cast<uint32_t>(state.rows.names.size());
  options.file_code = file.code;
  options.force_code = file.index;
  if (file.index) state.rows.index_source = options.source;
  state.rows.names.push_back(name);
  PriceFileCallbacks callbacks;
  callbacks.row = [&taker](int code, const PriceRow& row) { return taker.Add({code, row}); };
  // What is reported waits for the rows before it: none is reported after a row that could not
  // be stored, which stops the reading.
  callbacks.bad_row = [&state, &taker](const BadRow& row) {
    return taker.Drain().ok() && CountBad(state, row);
  };
  callbacks.passed_over = [&state, &taker](PassOver kind, const std::string& what, int64_t count) {
    if (kind == PassOver::kRowUnstorableCode && !taker.Drain().ok()) return;
    CountPassed(state, kind, what, count);
    if (kind == PassOver::kRowUnstorableCode) {
      Note(state, what + " passed over: the files hold four-digit codes only");
    }
  };
  callbacks.note = [&state, &taker](const std::string& text) {
    if (taker.Drain().ok()) Note(state, text);
  };
  callbacks.progress = [&](uint64_t bytes) {
    if (state.callbacks.progress) {
      state.callbacks.progress("reading", "KB", KiB(done + static_cast<int64_t>(bytes)),
                               KiB(total));
    }
  };
  auto read = ReadPriceFile(stream, options, callbacks);
  if (Status stored = taker.Drain(); !stored.ok()) return stored;
  if (!read.ok()) return read.status();
  done += static_cast<int64_t>((*source)->size());
  ++state.summary.files_read;
  state.summary.rows += read->rows;
  RecordReading(state, read->splits);
  return Status();
}

// Checks a row given in memory as a file's row is checked; the problem, or nothing.
std::optional<std::pair<RowProblem, std::string>> CheckDailyRow(const DailyRow& r, SeriesBar& bar) {
  const int year = r.yyyymmdd / 10000, month = r.yyyymmdd / 100 % 100, day = r.yyyymmdd % 100;
  if (!IsCivilDate(year, month, day)) return std::pair(RowProblem::kBadDate, "not a date");
  if (r.yyyymmdd < kFirstImportDate || r.yyyymmdd > kLastImportDate) {
    return std::pair(RowProblem::kDateOutOfRange, "the date lies outside 1980-01-01 to 2079-12-31");
  }
  bar = SeriesBar{static_cast<float>(r.open),
                  static_cast<float>(r.high),
                  static_cast<float>(r.low),
                  static_cast<float>(r.close),
                  0,
                  0};
  if (std::isnan(r.open) || std::isnan(r.high) || std::isnan(r.low) || std::isnan(r.close)) {
    return std::pair(RowProblem::kBadNumber, "a price is missing");
  }
  if (!(bar.open > 0 && bar.high > 0 && bar.low > 0 && bar.close > 0)) {
    return std::pair(RowProblem::kPriceNotAboveZero, "a price is not above 0");
  }
  if (bar.high < bar.low) {
    return std::pair(RowProblem::kHighBelowLow, "the high " + std::to_string(r.high) +
                                                    " is below the low " + std::to_string(r.low));
  }
  if (r.volume < 0) return std::pair(RowProblem::kNegativeVolume, "the volume is below 0");
  bar.volume = std::isnan(r.volume) || r.volume == 0 ? 0.0 : r.volume;
  return std::nullopt;
}

// The split of a row given in memory, as a percentage; 0 (with the split counted as dropped)
// when the files cannot hold it.
int16_t DailySplit(const DailyRow& r, SplitForm form, ReadState& state, const std::string& where) {
  if (r.split == 0 || std::isnan(r.split)) return 0;
  const SplitKind kind = form == SplitForm::kFactor    ? SplitKind::kFactor
                         : form == SplitForm::kPercent ? SplitKind::kPercent
                                                       : SplitKind::kRatio;
  if (auto percent = SplitPercent(r.split, kind)) return *percent;
  CountPassed(state, PassOver::kSplitDropped, where);
  Note(state, where +
                  ": the split is not a split the series files can hold; the row is kept "
                  "without it");
  return 0;
}

// One code's rows given in memory, in date order, checked and stored.
Status TakeDailyCode(int code, std::vector<DailyRow> rows, SplitForm form, uint32_t source,
                     ReadState& state, SplitWitness& witness) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const DailyRow& a, const DailyRow& b) { return a.yyyymmdd < b.yyyymmdd; });
  const std::string& name = state.rows.names[source];
  for (size_t i = 0; i < rows.size(); ++i) {
    const DailyRow& r = rows[i];
    ++state.summary.rows;
    const std::string where =
        QuoteText(name) + " code " + std::to_string(code) + " on " + std::to_string(r.yyyymmdd);
    const bool no_prices =
        (std::isnan(r.open) || r.open == 0) && (std::isnan(r.high) || r.high == 0) &&
        (std::isnan(r.low) || r.low == 0) && (std::isnan(r.close) || r.close == 0);
    if (no_prices && (std::isnan(r.volume) || r.volume == 0)) {
      CountPassed(state, PassOver::kRowWithoutPrices, where);
      continue;
    }
    SeriesBar bar;
    auto problem = CheckDailyRow(r, bar);
    if (!problem && i > 0 && rows[i - 1].yyyymmdd == r.yyyymmdd) {
      problem = std::pair(RowProblem::kDuplicateDate, "a second row for the code on the date");
    }
    if (problem) {
      if (!CountBad(state, BadRow{problem->first, name, 0, where + ": " + problem->second})) {
        return Status();
      }
      continue;
    }
    bar.split = DailySplit(r, form, state, where);
    const int32_t day = DaysFromYyyymmdd(r.yyyymmdd);
    witness.Add(code, day, bar.close, bar.split);
    if (Status st = TakeRow(state, code, PriceRow{day, source, 0, bar}); !st.ok()) return st;
  }
  return Status();
}

}  // namespace

StatusOr<SourceRows> ReadCsvSources(const ImportOptions& options, const ReadingOptions& reading,
                                    ImportSummary& summary, const ImportCallbacks& callbacks) {
  SourceRows rows(reading.budget_bytes);
  ReadState state{rows, summary, callbacks, reading};
  auto files = ListSources(options, state);
  if (!files.ok()) return files.status();
  int64_t total = 0, done = 0;
  std::error_code ec;
  for (const SourceFile& f : *files) total += static_cast<int64_t>(fs::file_size(f.path, ec));
  if (callbacks.progress) callbacks.progress("reading", "KB", 0, KiB(total));
  RowTaker taker(
      [&state](std::pair<int, PriceRow>& row) { return TakeRow(state, row.first, row.second); },
      kRowBatch);
  for (const SourceFile& file : *files) {
    if (Status st = ReadOneFile(file, state, taker, done, total); !st.ok()) return st;
    if (rows.first_bad) break;
  }
  if (callbacks.progress) callbacks.progress("reading", "KB", KiB(total), KiB(total));
  return rows;
}

StatusOr<SourceRows> ReadDailyRows(const DailyRowsInput& input, const ReadingOptions& reading,
                                   ImportSummary& summary, const ImportCallbacks& callbacks) {
  SourceRows rows(reading.budget_bytes);
  ReadState state{rows, summary, callbacks, reading};
  rows.names.push_back(input.source);
  SplitWitness witness;
  for (const CodeDailyRows& code : input.codes) {
    if (code.code < kFirstImportCode || code.code > kLastImportCode ||
        code.code == kReferenceIndexCode) {
      const std::string what = QuoteText(input.source) + ": code " + std::to_string(code.code) +
                               " (" + std::to_string(code.rows.size()) + " rows)";
      CountPassed(state, PassOver::kRowUnstorableCode, what,
                  static_cast<int64_t>(code.rows.size()));
      Note(state, what + " passed over: the files hold four-digit stock codes only");
      continue;
    }
    if (Status st = TakeDailyCode(code.code, code.rows, input.split_form, 0, state, witness);
        !st.ok()) {
      return st;
    }
    if (rows.first_bad) return rows;
  }
  RecordReading(state, witness.Finish());
  if (input.reference_index) {
    rows.names.push_back(input.source + " (reference index)");
    rows.index_source = 1;
    SplitWitness index_witness;
    if (Status st = TakeDailyCode(kReferenceIndexCode, *input.reference_index, input.split_form, 1,
                                  state, index_witness);
        !st.ok()) {
      return st;
    }
    RecordReading(state, index_witness.Finish());
  }
  return rows;
}

}  // namespace korvane
