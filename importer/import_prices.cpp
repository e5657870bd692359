#include "importer/import_prices.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include "base/csv_reader.h"
#include "base/file_io.h"
#include "base/message_text.h"
#include "data/formats.h"
#include "data/stock_entry.h"
#include "importer/earlier_import.h"
#include "importer/form_bars.h"
#include "importer/import_commit.h"
#include "importer/import_journal.h"
#include "importer/import_lock.h"
#include "importer/ordered_worker.h"
#include "importer/read_sources.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxListSize = size_t{2} << 30;

// A failure of the input or the options: nothing is written.
ImportOutcome InputFailure(const Status& status) {
  ImportOutcome outcome;
  outcome.status = status;
  return outcome;
}

// The data directory could not be locked: held by another import, or not a folder. Not a fault
// of the input; nothing was written.
ImportOutcome LockFailure(const Status& status) {
  ImportOutcome outcome;
  outcome.status = status;
  outcome.writing = status.kind() == StatusKind::kBusy;
  return outcome;
}

// What a killed import left is finished first, under the lock: its journal taken to the end, its
// temporary files removed. A failure is one of writing.
ImportOutcome FinishFailure(const Status& status) {
  ImportOutcome outcome;
  outcome.status = status;
  outcome.writing = true;
  return outcome;
}

// The failure of an import that --strict stopped at a bad row.
Status StrictStop(const BadRow& row) {
  return Status::Error(StatusKind::kBadContent,
                       row.message + "\n--strict: stopped at this bad row; nothing was written",
                       row.file);
}

// What the data directory holds before the import.
struct TargetState {
  EarlierManifest manifest;
  std::set<int> old_codes;             // --update: the codes with series files
  std::optional<EarlierDays> earlier;  // --update: the calendars and the last day
};

// The driver file may be written only where there is none, or where it names this directory.
Status CheckDriver(const ImportTarget& target) {
  if (!target.driver_workdir) return Status();
  const fs::path path = *target.driver_workdir / formats::kDriverFile;
  std::error_code ec;
  if (!fs::exists(path, ec)) return Status();
  auto text = ReadWholeFile(path, formats::kMaxDriverFileSize);
  if (!text.ok()) return text.status();
  CsvReader reader(*text);
  const auto item = reader.Next();
  fs::path named = item ? fs::path(item->text) : fs::path();
  if (named.is_relative()) named = *target.driver_workdir / named;
  if (item && fs::weakly_canonical(named, ec) == fs::weakly_canonical(target.data_dir, ec)) {
    return Status();
  }
  return Status::Error(StatusKind::kInvalidArgument,
                       QuotePath(path) + " already names the data directory " +
                           QuoteItem(item ? item->text : "") + "; remove it, or leave out --driver",
                       path);
}

// The first entry of `dir` that bears the name of a file or folder an import writes (in any case,
// as the readers find them), if any: without a manifest, such a folder holds a data directory of
// someone else's that the import would write over. Other files (a working directory's) are no
// matter: the import leaves them alone.
std::optional<std::string> ForeignDataFile(const fs::path& dir) {
  std::set<std::string> names = {
      "d", "w", "m", formats::kDailyCalendar, formats::kWeeklyCalendar, formats::kMonthlyCalendar};
  for (int digit = 1; digit <= 9; ++digit) names.insert(IndexFileName(digit));
  for (int t = 0; t < kImportTables; ++t) names.insert(ImportTableFile(t));
  auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  std::set<std::string> lowered;
  for (const std::string& name : names) lowered.insert(lower(name));
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (lowered.count(lower(name))) return name;
  }
  return std::nullopt;
}

// Refuses a directory the import may not write, and reads what an update starts from.
StatusOr<TargetState> ExamineTarget(const ImportTarget& target) {
  const fs::path& dir = target.data_dir;
  std::error_code ec;
  const bool exists = fs::exists(dir, ec);
  if (exists && !fs::is_directory(dir, ec)) {
    return Status::Error(
        StatusKind::kInvalidArgument,
        QuotePath(dir) + " is a file; --to names the folder to write the data directory into", dir);
  }
  TargetState state;
  state.manifest = ReadEarlierManifest(dir);
  if (!state.manifest.found && exists) {
    if (auto foreign = ForeignDataFile(dir)) {
      return Status::Error(StatusKind::kInvalidArgument,
                           QuotePath(dir) + " already holds " + QuoteItem(*foreign) +
                               " of a data directory that Korvane did not import; choose another "
                               "folder or one an earlier import wrote",
                           dir);
    }
  }
  if (target.update && !state.manifest.found) {
    return Status::Error(
        StatusKind::kInvalidArgument,
        QuotePath(dir) + " holds no earlier import to add days to; import without --update first",
        dir);
  }
  if (target.update && state.manifest.incomplete) {
    return Status::Error(StatusKind::kInterrupted,
                         QuotePath(dir) +
                             ": the last import into it was interrupted while its files were "
                             "replaced; import afresh without --update",
                         dir);
  }
  if (target.update) {
    auto days = ReadEarlierDays(dir);
    if (!days.ok()) return days.status();
    state.earlier = std::move(*days);
    state.old_codes = EarlierCodes(dir);
  }
  if (Status st = CheckDriver(target); !st.ok()) return st;
  return state;
}

// Everything the stages after reading work with.
struct StageContext {
  const ImportTarget& target;
  const ImportCallbacks& callbacks;
  TargetState& state;
  SourceRows& rows;
  const std::optional<std::vector<ListedStock>>& listed;
  std::string list_name;        // how messages name the stock list
  std::string reference_given;  // how the summary names a reference index given on its own
  ImportSummary& summary;
  std::vector<fs::path> sources = {};  // files and folders read, which the import never removes
};

// Whether the reference index 1001 is formed from the stocks; fails when the rows of 1001 come
// from two places, or an update would change how 1001 is made.
StatusOr<bool> EqualWeightedIndexWanted(const StageContext& c) {
  if (c.rows.index_source && c.rows.reference_source) {
    return Status::Error(StatusKind::kInvalidArgument,
                         "rows of the reference index 1001 come both from --index and from " +
                             QuoteText(*c.rows.reference_source) + "; keep one of them");
  }
  if (!c.target.update) return !c.rows.reference_rows;
  const bool equal_weighted = c.state.manifest.Value("reference-index") == "equal-weighted";
  if (equal_weighted && c.rows.reference_rows) {
    return Status::Error(
        StatusKind::kInvalidArgument,
        "the earlier import made the reference index 1001 as an equal-weighted index of the "
        "stocks; import afresh to take 1001 from the rows given");
  }
  return equal_weighted;
}

std::string ReferenceText(const StageContext& c, bool equal_weighted) {
  if (equal_weighted) return "an equal-weighted index of the stocks (the rows hold no 1001)";
  if (c.rows.index_source) return "from " + QuoteText(c.reference_given);
  if (c.target.update && !c.rows.store.has(kReferenceIndexCode)) {
    return "from the earlier import; no rows of 1001 for the new days, so the screening date at "
           "start-up stays on its last bar";
  }
  return "from the rows of 1001 in the sources";
}

// The oldest days of a new import that lie before the daily, weekly and monthly bars.
void CountDaysBeforeTheBars(const ImportPlan& plan, ImportSummary& s) {
  for (const int32_t day : plan.days) {
    if (plan.calendars[0].SlotOf(day) >= 0) {
      if (s.first_daily_date == 0) s.first_daily_date = Yyyymmdd(day);
      continue;
    }
    ++s.days_before_daily;
    if (plan.calendars[1].SlotOf(day) < 0) ++s.days_before_weekly;
    if (plan.calendars[2].SlotOf(day) < 0) ++s.days_before_monthly;
  }
}

// Plans the days and calendars and puts what the plan says into the summary.
StatusOr<ImportPlan> Plan(StageContext& c) {
  const std::vector<DayCount> days = c.rows.days.Days();
  EarlierDays* earlier = c.state.earlier ? &*c.state.earlier : nullptr;
  if (earlier && std::none_of(days.begin(), days.end(),
                              [&](const DayCount& d) { return d.day == earlier->last_day; })) {
    earlier->last_day_codes = CodesOnLastDay(c.target.data_dir, c.state.old_codes);
  }
  auto plan = PlanImport(days, earlier, c.target.keep_partial_days);
  if (!plan.ok()) return plan.status();
  if (plan->days.empty() && !c.target.update) {
    return Status::Error(StatusKind::kBadContent,
                         "no rows with prices found in the sources; nothing to import");
  }
  ImportSummary& s = c.summary;
  s.days = static_cast<int>(plan->days.size());
  s.held_back = plan->held_back;
  s.no_trading_days = static_cast<int>(plan->no_trading_days.size());
  s.padded_days = plan->calendars[0].padded;
  if (c.target.update) {
    s.first_date = c.state.manifest.Number("first-date");
    s.last_date =
        plan->days.empty() ? c.state.manifest.Number("last-date") : Yyyymmdd(plan->days.back());
  } else {
    s.first_date = Yyyymmdd(plan->days.front());
    s.last_date = Yyyymmdd(plan->days.back());
    CountDaysBeforeTheBars(*plan, s);
  }
  return plan;
}

// A series file to stage, with the bytes an update read before it (`given`; nothing: no file).
struct SeriesToStage {
  StagedFile file;
  bool given = false;
  std::optional<std::string> old;
};

// The series files are staged (written to their temporary files) on a second thread while the
// next codes' bars are formed, in the codes' order. A bad row reported while forming waits for
// the files before it (Drain), so that a failure to stage one stops the import where it stops
// without the second thread.
using SeriesStager = OrderedWorker<SeriesToStage>;
constexpr size_t kStagedBatch = 48;

// The forming of every code's bars, and what it gathers on the way.
struct Forming {
  Forming(StageContext& context, const ImportPlan& import_plan, SeriesStager& series_stager)
      : c(context), plan(import_plan), stager(series_stager) {}
  StageContext& c;
  const ImportPlan& plan;
  SeriesStager& stager;
  std::optional<EqualWeightedIndex> index;  // when 1001 is formed from the stocks
  std::vector<int> written;                 // codes with series files, ascending
  int done = 0, total = 0;
  std::optional<BadRow> strict_stop;  // --strict: the bad row that stopped the import
};

// Reports the second rows of a date; false when --strict stops the import.
bool ReportDuplicates(Forming& f, const std::vector<BadRow>& duplicates) {
  for (const BadRow& row : duplicates) {
    f.c.summary.bad_rows[static_cast<size_t>(row.problem)].Add(row.message);
    if (f.c.callbacks.bad_row) f.c.callbacks.bad_row(row);
    if (f.c.target.strict) {
      f.strict_stop = row;
      return false;
    }
  }
  return true;
}

// Forms and stages the series of one code from its rows (in date order, on the plan's days).
Status FormCode(Forming& f, int code, const std::vector<PriceRow>& rows) {
  const bool had_files = f.c.state.old_codes.count(code) > 0;
  EarlierSeries old;
  if (had_files) {
    auto read = ReadEarlierSeries(f.c.target.data_dir, code);
    if (!read.ok()) return read.status();
    old = std::move(*read);
  }
  bool any = false;
  const CodeBars bars = FormCodeBars(rows, f.plan, had_files ? &old.bars : nullptr, any);
  if (f.index && code >= kFirstStockCode) {
    f.index->AddStock(rows, had_files ? &old.bars[0].back() : nullptr);
  }
  if (f.c.callbacks.progress) f.c.callbacks.progress("writing", "codes", ++f.done, f.total);
  if (!any) {
    ++f.c.summary.codes_outside_window;
    return Status();
  }
  f.written.push_back(code);
  if (!had_files && f.c.target.update) ++f.c.summary.codes_new;
  std::array<StagedFile, 3> files = SeriesFiles(code, bars);
  for (size_t p = 0; p < 3; ++p) {
    SeriesToStage staged{std::move(files[p]), f.c.target.update, std::nullopt};
    if (f.c.target.update) staged.old = std::move(old.bytes[p]);
    if (Status st = f.stager.Add(std::move(staged)); !st.ok()) return st;
  }
  return Status();
}

// A code's rows as read: put in order, counted, formed.
Status FormReadCode(Forming& f, int code, std::vector<PriceRow>& rows) {
  const CodeRowsOutcome outcome =
      PrepareCodeRows(code, rows, f.c.rows.readings, f.c.rows.names, f.plan);
  if (!outcome.duplicates.empty()) {
    if (Status staged = f.stager.Drain(); !staged.ok()) return staged;
  }
  if (!ReportDuplicates(f, outcome.duplicates)) return StrictStop(*f.strict_stop);
  ImportSummary& s = f.c.summary;
  if (outcome.held_back > 0) {
    s.passed_over[static_cast<size_t>(PassOver::kRowHeldBackDay)].Add(
        "code " + std::to_string(code), outcome.held_back);
  }
  if (outcome.no_trading > 0) {
    s.passed_over[static_cast<size_t>(PassOver::kRowNoTradingDay)].Add(
        "code " + std::to_string(code), outcome.no_trading);
  }
  s.splits += outcome.splits;
  return FormCode(f, code, rows);
}

// Every code in ascending order: those with rows, and for an update those with files; the
// equal-weighted 1001 last, from the others.
Status FormAllCodes(Forming& f) {
  std::set<int> codes = f.c.state.old_codes;
  for (int code = kFirstImportCode; code <= kLastImportCode; ++code) {
    if (f.c.rows.store.has(code)) codes.insert(code);
  }
  if (f.index) codes.insert(kReferenceIndexCode);
  f.total = static_cast<int>(codes.size());
  if (f.c.callbacks.progress) f.c.callbacks.progress("writing", "codes", 0, f.total);
  auto pending = f.c.state.old_codes.begin();
  auto without_rows_before = [&](int limit) -> Status {
    for (; pending != f.c.state.old_codes.end() && *pending < limit; ++pending) {
      if (f.c.rows.store.has(*pending) || (f.index && *pending == kReferenceIndexCode)) continue;
      if (Status st = FormCode(f, *pending, {}); !st.ok()) return st;
    }
    return Status();
  };
  Status formed = f.c.rows.store.ForEachCode([&](int code, std::vector<PriceRow>& rows) {
    if (Status st = without_rows_before(code); !st.ok()) return st;
    return FormReadCode(f, code, rows);
  });
  if (!formed.ok()) return formed;
  if (Status st = without_rows_before(kLastImportCode + 1); !st.ok()) return st;
  if (!f.index) return Status();
  // The level starts at 1000 on the first day (an import) or goes on from the earlier import's
  // last bar (an update).
  float start = kIndexBaseLevel;
  if (f.c.target.update) {
    auto read = ReadEarlierSeries(f.c.target.data_dir, kReferenceIndexCode);
    if (!read.ok()) return read.status();
    const SeriesBar last = read->bars[0].back();
    if (last.traded()) start = last.close;
  }
  return FormCode(f, kReferenceIndexCode, f.index->Rows(start, f.c.target.update));
}

// The stock master, the code tables and the calendars.
Status StageStockFiles(const StageContext& c, const ImportPlan& plan,
                       const std::vector<int>& written, ImportCommit& commit) {
  const auto names = c.target.update ? EarlierNames(c.target.data_dir, written)
                                     : std::map<int, std::array<char, 16>>();
  std::vector<StagedFile> files = StockMasterFiles(written, c.listed ? &*c.listed : nullptr, names,
                                                   c.list_name, c.callbacks.note);
  if (c.listed) {
    for (StagedFile& table : CodeTableFiles(*c.listed)) files.push_back(std::move(table));
    for (const ListedStock& stock : *c.listed) {
      if (!std::binary_search(written.begin(), written.end(), stock.code)) {
        ++c.summary.listed_without_prices;
      }
    }
  } else if (c.target.update) {
    for (int t = 0; t < kImportTables; ++t) commit.Keep(ImportTableFile(t));  // they stay
  }
  for (StagedFile& calendar : CalendarFiles(plan)) files.push_back(std::move(calendar));
  for (const StagedFile& file : files) {
    if (Status st = commit.Stage(file); !st.ok()) return st;
  }
  return Status();
}

// Writes "driver" naming the data directory into the working directory.
Status WriteDriver(const ImportTarget& target, ImportSummary& summary) {
  std::string named = target.data_dir.string();
  if (!target.data_dir.is_absolute() && *target.driver_workdir != fs::path(".")) {
    named = fs::absolute(target.data_dir).lexically_normal().string();
  }
  if (!named.empty() && named.back() != '/') named += '/';
  const fs::path driver = *target.driver_workdir / formats::kDriverFile;
  if (Status st = WriteFileAtomically(driver, "\"" + named + "\"\r\n"); !st.ok()) return st;
  summary.driver = driver.string();
  return Status();
}

// Forms, stages and commits; a failure of --strict is one of the input, any other one of writing.
ImportOutcome Write(StageContext& c, const ImportPlan& plan, bool equal_weighted) {
  ImportOutcome outcome;
  outcome.writing = true;
  ImportCommit commit(c.target.data_dir, c.state.manifest.found);
  commit.StopAfterSteps(c.target.stop_commit_after);
  commit.SetWaiting(c.callbacks.waiting);
  SeriesStager stager(
      [&commit](SeriesToStage& staged) {
        return commit.Stage(staged.file, staged.given ? &staged.old : nullptr);
      },
      kStagedBatch);
  Forming forming(c, plan, stager);
  if (equal_weighted) forming.index.emplace(plan.index_days);
  Status status = commit.Open();
  if (status.ok()) {
    status = FormAllCodes(forming);
    // A file that could not be staged stopped the import before anything after it.
    if (Status staged = stager.Drain(); !staged.ok()) status = staged;
  }
  std::sort(forming.written.begin(), forming.written.end());  // 1001 formed last
  if (forming.strict_stop) {
    return InputFailure(StrictStop(*forming.strict_stop));
  }
  if (status.ok()) status = StageStockFiles(c, plan, forming.written, commit);
  ManifestFacts facts;
  facts.first_date = c.summary.first_date;
  facts.last_date = c.summary.last_date;
  facts.equal_weighted_index = equal_weighted;
  facts.codes = static_cast<int>(forming.written.size());
  facts.stock_list = c.listed || c.state.manifest.Value("stock-list") == "yes";
  if (status.ok()) {
    status = commit.Commit(facts, c.state.manifest.text,
                           EarlierImportFiles(c.target.data_dir, c.state.manifest),
                           !c.target.update, c.sources);
  }
  if (status.ok() && c.target.driver_workdir) status = WriteDriver(c.target, c.summary);
  if (!status.ok()) {
    outcome.status = status;
    return outcome;
  }
  c.summary.codes = facts.codes;
  c.summary.files_written = commit.written();
  c.summary.files_unchanged = commit.unchanged();
  c.summary.files_removed = commit.removed();
  outcome.writing = false;
  outcome.summary = std::move(c.summary);
  return outcome;
}

// The stages after reading, common to rows read from files and rows given in memory.
ImportOutcome RunStages(StageContext& c) {
  if (c.rows.first_bad) {
    return InputFailure(StrictStop(*c.rows.first_bad));
  }
  auto equal_weighted = EqualWeightedIndexWanted(c);
  if (!equal_weighted.ok()) return InputFailure(equal_weighted.status());
  auto plan = Plan(c);
  if (!plan.ok()) return InputFailure(plan.status());
  c.summary.reference = ReferenceText(c, *equal_weighted);
  return Write(c, *plan, *equal_weighted);
}

ImportSummary StartSummary(const ImportTarget& target, const TargetState& state) {
  ImportSummary summary;
  summary.data_dir = target.data_dir;
  summary.updated = target.update;
  summary.replaced_previous = state.manifest.found && !target.update;
  return summary;
}

StatusOr<std::optional<std::vector<ListedStock>>> ReadListFile(const ImportOptions& options,
                                                               const ImportCallbacks& callbacks) {
  if (!options.stock_list) return std::optional<std::vector<ListedStock>>();
  auto bytes = ReadWholeFile(*options.stock_list, kMaxListSize);
  if (!bytes.ok()) return bytes.status().WithMessage("stock list " + bytes.status().message());
  auto list = ReadStockList(*bytes, options.stock_list->string(), callbacks.note);
  if (!list.ok()) return list.status();
  return std::optional<std::vector<ListedStock>>(std::move(*list));
}

// How the rows of an import are read: past the earlier import's last day on an update, with the
// target's strictness and row memory, and the prices as given.
ReadingOptions ReadingOf(const ImportTarget& target, const TargetState& state,
                         PriceAdjustment prices) {
  ReadingOptions reading;
  reading.after_day = state.earlier ? state.earlier->last_day : 0;
  reading.strict = target.strict;
  reading.budget_bytes = target.row_memory;
  reading.prices = prices;
  return reading;
}

}  // namespace

int64_t ImportSummary::rows_skipped() const {
  int64_t skipped = 0;
  for (const PassedOver& kind : bad_rows) skipped += kind.count;
  return skipped;
}

ImportOutcome ImportPrices(const ImportOptions& options, const ImportCallbacks& callbacks) {
  if (options.sources.empty() && !options.index_file) {
    return InputFailure(
        Status::Error(StatusKind::kInvalidArgument,
                      "no sources given: name CSV files or folders of per-code CSV files"));
  }
  auto lock = ImportLock::Acquire(options.data_dir, options.wait);
  if (!lock.ok()) return LockFailure(lock.status());
  if (Status finished = FinishInterruptedImport(options.data_dir, callbacks.waiting);
      !finished.ok()) {
    return FinishFailure(finished);
  }
  auto state = ExamineTarget(options);
  if (!state.ok()) return InputFailure(state.status());
  auto listed = ReadListFile(options, callbacks);
  if (!listed.ok()) return InputFailure(listed.status());
  ImportSummary summary = StartSummary(options, *state);
  summary.stock_list = listed->has_value();
  summary.listed = *listed ? static_cast<int>((*listed)->size()) : 0;
  auto rows =
      ReadCsvSources(options, ReadingOf(options, *state, options.prices), summary, callbacks);
  if (!rows.ok()) return InputFailure(rows.status());
  StageContext context{options,
                       callbacks,
                       *state,
                       *rows,
                       *listed,
                       options.stock_list ? options.stock_list->string() : "",
                       options.index_file ? options.index_file->string() : "",
                       summary,
                       options.sources};
  if (options.stock_list) context.sources.push_back(*options.stock_list);
  if (options.index_file) context.sources.push_back(*options.index_file);
  return RunStages(context);
}

ImportOutcome ImportDailyRows(const DailyRowsInput& input, const ImportTarget& target,
                              const ImportCallbacks& callbacks) {
  std::optional<ImportLock> lock;
  if (!target.locked) {
    auto acquired = ImportLock::Acquire(target.data_dir, target.wait);
    if (!acquired.ok()) return LockFailure(acquired.status());
    lock.emplace(std::move(*acquired));
  }
  if (Status finished = FinishInterruptedImport(target.data_dir, callbacks.waiting);
      !finished.ok()) {
    return FinishFailure(finished);
  }
  auto state = ExamineTarget(target);
  if (!state.ok()) return InputFailure(state.status());
  ImportSummary summary = StartSummary(target, *state);
  summary.stock_list = input.stocks.has_value();
  summary.listed = input.stocks ? static_cast<int>(input.stocks->size()) : 0;
  auto rows = ReadDailyRows(input, ReadingOf(target, *state, input.prices), summary, callbacks);
  if (!rows.ok()) return InputFailure(rows.status());
  StageContext context{target,       callbacks,        *state,       *rows,
                       input.stocks, "the stock list", input.source, summary};
  return RunStages(context);
}

std::optional<int> LastImportedDate(const std::filesystem::path& data_dir) {
  const EarlierManifest manifest = ReadEarlierManifest(data_dir);
  if (!manifest.found || manifest.incomplete) return std::nullopt;
  const int last = manifest.Number("last-date");
  if (last == 0) return std::nullopt;
  return last;
}

}  // namespace korvane
