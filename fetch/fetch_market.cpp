#include "fetch/fetch_market.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <system_error>

#include "base/csv_reader.h"
#include "base/file_io.h"
#include "base/message_text.h"
#include "base/number_text.h"
#include "data/data_dir.h"
#include "data/formats.h"
#include "fetch/fetch_plan.h"
#include "importer/import_journal.h"
#include "importer/import_lock.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxManifestSize = size_t{1} << 20;
constexpr int kJapanUtcOffsetSeconds = 9 * 3600;

std::string DateText(int day) { return ApiDateText(day); }

// What the data directory holds before the fetch.
struct EarlierData {
  bool update = false;          // it holds an earlier import or fetch
  int last_day = 0;             // its last trading day (day number)
  bool equal_weighted = false;  // its reference index 1001 is the importer's equal-weighted one
  std::vector<ListedStock> index_lists;  // its 日経平均 and JPX400 tables
};

// The codes of a code table file of the directory (a missing file: none).
std::vector<int> TableCodes(const DataDir& dir, const char* name) {
  std::vector<int> codes;
  const auto path = dir.Find(name);
  if (!path) return codes;
  auto bytes = ReadWholeFile(*path, formats::kMaxCodeTableSize);
  if (!bytes.ok()) return codes;
  CsvReader reader(*bytes);
  while (auto item = reader.Next()) {
    const auto value = ParseDouble(item->text);
    if (value && *value >= 1 && *value <= 9999) codes.push_back(static_cast<int>(*value));
  }
  return codes;
}

class Fetch {
 public:
  Fetch(const FetchOptions& options, ApiClient& client, PageCache* cache,
        const FetchCallbacks& callbacks)
      : options_(options), client_(client), cache_(cache), callbacks_(callbacks) {}

  FetchOutcome Run();

 private:
  // A failure of the kind, with the summary so far.
  FetchOutcome Fail(FetchFailure failure, const std::string& message) {
    FetchOutcome outcome;
    outcome.failure = failure;
    outcome.status = Status::Error(message);
    outcome.summary = std::move(summary_);
    return outcome;
  }
  FetchOutcome FailOnApi(const Status& error);
  void Note(const std::string& text) {
    if (callbacks_.note) callbacks_.note(text);
  }
  bool Stopped() const { return options_.stop && options_.stop(); }
  void Progress() {
    ++lists_done_;
    lists_total_ = std::max(lists_total_, lists_done_);
    if (callbacks_.progress) callbacks_.progress(lists_done_, lists_total_);
  }

  std::optional<FetchOutcome> ReadEarlierData();
  std::optional<FetchOutcome> ReadIndexLists();
  std::optional<FetchOutcome> AskDays(std::vector<int> days);
  std::optional<FetchOutcome> AskMaster();
  std::optional<FetchOutcome> AskTopix();
  // The bars of a day; the error of the request when it failed.
  StatusOr<std::vector<DailyBarRecord>> BarsOfDay(int day);

  const FetchOptions& options_;
  ApiClient& client_;
  PageCache* cache_;
  const FetchCallbacks& callbacks_;
  const JQuantsPlanInfo& plan_ = PlanInfo(options_.plan);
  FetchSummary summary_;
  EarlierData earlier_;
  ImportLock lock_;  // held from the reading of the earlier data to the writing
  std::optional<std::vector<ListedStock>> index_lists_;
  FetchedMarket market_;
  std::vector<ListedStock> stocks_;
  std::optional<std::vector<DailyRow>> reference_;
  int64_t lists_done_ = 0, lists_total_ = 0;
};

FetchOutcome Fetch::FailOnApi(const Status& error) {
  switch (error.kind()) {
    case StatusKind::kInterrupted:
      return Fail(FetchFailure::kStopped, "stopped; nothing was written");
    case StatusKind::kUnauthorized:
      return Fail(FetchFailure::kKey,
                  "the data API refused the API key: " + error.message() + ". Check the key in " +
                      kJQuantsKeyVariable +
                      " (or the key file) against the API's dashboard; nothing was written");
    case StatusKind::kInvalidArgument:
      return Fail(FetchFailure::kApi, error.message() +
                                          "; the request or the API's address is wrong (check "
                                          "--api-base); nothing was written");
    default:
      return Fail(FetchFailure::kApi, error.message() + "; nothing was written");
  }
}

std::optional<FetchOutcome> Fetch::ReadEarlierData() {
  const fs::path& dir = options_.data_dir;
  std::error_code ec;
  if (fs::exists(dir, ec) && !fs::is_directory(dir, ec)) {
    return Fail(FetchFailure::kUsage,
                QuotePath(dir) + " is a file; --to names the folder of the data directory");
  }
  // The folder is the fetch's from here: the earlier data read is what the writing adds to, and
  // what a killed import left is finished first.
  auto lock = ImportLock::Acquire(dir, options_.wait);
  if (!lock.ok()) {
    return Fail(
        lock.status().kind() == StatusKind::kBusy ? FetchFailure::kWriting : FetchFailure::kUsage,
        lock.status().message());
  }
  lock_ = std::move(*lock);
  if (Status finished = FinishInterruptedImport(dir, callbacks_.import.waiting); !finished.ok()) {
    return Fail(FetchFailure::kWriting, finished.message());
  }
  const bool empty =
      !fs::exists(dir, ec) || fs::directory_iterator(dir, ec) == fs::directory_iterator();
  if (empty) return std::nullopt;
  const std::optional<int> last = LastImportedDate(dir);
  if (!last) {
    // The importer decides: a folder of other files is refused, an interrupted import is taken
    // up by a fresh one. Refusing here saves a download that could not be written.
    if (!fs::exists(dir / kImportManifestFile, ec)) {
      return Fail(FetchFailure::kUsage,
                  QuotePath(dir) +
                      " already holds files that Korvane did not write; choose an empty folder, "
                      "or one an earlier fetch or import wrote");
    }
    return std::nullopt;
  }
  earlier_.update = true;
  earlier_.last_day = DaysFromYyyymmdd(*last);
  summary_.last_before = earlier_.last_day;
  auto manifest = ReadWholeFile(dir / kImportManifestFile, kMaxManifestSize);
  earlier_.equal_weighted =
      manifest.ok() && manifest->find("reference-index equal-weighted") != std::string::npos;
  // The index tables of the earlier data stay when no list is given.
  const DataDir data(dir);
  std::map<int, ListedStock> lists;
  for (const char* file : {"225Code.Tbl", "300Code.Tbl"}) {
    for (int code : TableCodes(data, file)) {
      ListedStock& stock = lists[code];
      stock.code = code;
      stock.tables[static_cast<size_t>(ImportTableOfFile(file))] = true;
    }
  }
  for (auto& [code, stock] : lists) earlier_.index_lists.push_back(std::move(stock));
  return std::nullopt;
}

std::optional<FetchOutcome> Fetch::ReadIndexLists() {
  if (options_.stock_list) {
    auto bytes = ReadWholeFile(*options_.stock_list, size_t{64} << 20);
    if (!bytes.ok()) return Fail(FetchFailure::kUsage, "--stocks: " + bytes.status().message());
    auto list = ReadStockList(*bytes, options_.stock_list->string(),
                              [this](const std::string& text) { Note(text); });
    if (!list.ok()) return Fail(FetchFailure::kUsage, list.status().message());
    index_lists_ = std::move(*list);
    summary_.index_lists = "from " + QuotePath(*options_.stock_list);
  } else if (earlier_.update && !earlier_.index_lists.empty()) {
    index_lists_ = earlier_.index_lists;
    summary_.index_lists = "kept from the earlier data";
  } else {
    summary_.index_lists =
        "left out: the API does not give them; name a stock list with --stocks (columns Code, "
        "Nikkei225, JPX400) to fill them";
  }
  return std::nullopt;
}

StatusOr<std::vector<DailyBarRecord>> Fetch::BarsOfDay(int day) {
  const ApiQuery query = DailyBarsOfDateQuery(day);
  auto records = client_.GetList(query, DailyBarFields(), CacheUse::kKeepFound);
  if (!records.ok()) return records.status();
  return ReadDailyBars(*records, QuoteText(query.Text()));
}

std::optional<FetchOutcome> Fetch::AskDays(std::vector<int> days) {
  // The free plan's data ends weeks before today. Its newest day is asked first: with prices it
  // shows that this key reaches today after all.
  std::optional<std::vector<DailyBarRecord>> newest;
  const int plan_end = HistoryEnd(plan_, options_.today);
  // The days, the master and TOPIX.
  lists_total_ = lists_done_ + static_cast<int64_t>(days.size()) + 2;
  if (plan_.delay_weeks > 0 && !days.empty() && days.back() > plan_end) {
    auto bars = BarsOfDay(days.back());
    Progress();
    if (!bars.ok() && bars.status().kind() != StatusKind::kNoPermission) {
      return FailOnApi(bars.status());
    }
    const bool priced =
        bars.ok() && std::any_of(bars->begin(), bars->end(),
                                 [](const DailyBarRecord& r) { return r.close.has_value(); });
    if (priced) {
      newest = std::move(*bars);
    } else {
      days.erase(std::upper_bound(days.begin(), days.end(), plan_end), days.end());
      summary_.plan_data_end = plan_end;
    }
  }
  summary_.days_asked = static_cast<int>(days.size());
  if (!days.empty()) {
    summary_.first_asked = days.front();
    summary_.last_asked = days.back();
  }
  lists_total_ = lists_done_ + static_cast<int64_t>(days.size()) - (newest ? 1 : 0) + 2;
  for (size_t i = 0; i < days.size(); ++i) {
    if (Stopped()) return Fail(FetchFailure::kStopped, "stopped; nothing was written");
    const int day = days[i];
    if (newest && i + 1 == days.size()) {
      AddDayOfBars(market_, day, *newest);
      continue;
    }
    auto bars = BarsOfDay(day);
    Progress();
    if (!bars.ok()) {
      if (bars.status().kind() != StatusKind::kNoPermission) return FailOnApi(bars.status());
      if (summary_.days_not_in_plan.empty()) Note(bars.status().message());
      summary_.days_not_in_plan.push_back(day);
      continue;
    }
    AddDayOfBars(market_, day, *bars);
  }
  return std::nullopt;
}

std::optional<FetchOutcome> Fetch::AskMaster() {
  const ApiQuery query = MasterQuery(market_.trading_days.back());
  auto records = client_.GetList(query, MasterFields(), CacheUse::kKeepFound);
  Progress();
  if (!records.ok()) return FailOnApi(records.status());
  auto master = ReadListedIssues(*records, QuoteText(query.Text()));
  if (!master.ok()) return Fail(FetchFailure::kApi, master.status().message());
  stocks_ =
      StockListOfMaster(*master, index_lists_ ? &*index_lists_ : nullptr, &summary_.stock_list);
  return std::nullopt;
}

std::optional<FetchOutcome> Fetch::AskTopix() {
  const std::string equal_weighted =
      "an equal-weighted index of the stocks (1000 on the first day)";
  if (earlier_.update && earlier_.equal_weighted) {
    summary_.reference = equal_weighted + ", as in the earlier data";
    return std::nullopt;
  }
  const ApiQuery query = TopixQuery(market_.trading_days.front(), market_.trading_days.back());
  auto records = client_.GetList(query, IndexBarFields(), CacheUse::kKeepFound);
  Progress();
  if (!records.ok()) {
    if (records.status().kind() != StatusKind::kNoPermission) return FailOnApi(records.status());
    if (earlier_.update) {
      return Fail(FetchFailure::kApi,
                  "the earlier data took TOPIX as the reference index 1001, but the API refuses "
                  "TOPIX now (" +
                      records.status().message() +
                      "); fetch afresh into an empty folder to make 1001 from the stocks");
    }
    summary_.reference = equal_weighted + ": the plan does not give TOPIX";
    return std::nullopt;
  }
  auto topix = ReadIndexBars(*records, QuoteText(query.Text()));
  if (!topix.ok()) return Fail(FetchFailure::kApi, topix.status().message());
  std::vector<DailyRow> rows = ReferenceRows(*topix, market_.trading_days, nullptr);
  if (rows.empty() && !earlier_.update) {
    summary_.reference = equal_weighted + ": TOPIX has no bar on the days fetched";
    return std::nullopt;
  }
  // The reference index decides the calendar: days after its last bar wait for a later fetch.
  const int last_topix = rows.empty() ? earlier_.last_day : DaysFromYyyymmdd(rows.back().yyyymmdd);
  summary_.days_held_back = DropDaysAfter(market_, last_topix);
  ReferenceRows(*topix, market_.trading_days, &summary_.topix_missing);
  summary_.topix = true;
  summary_.reference = "TOPIX (/indices/bars/daily/topix)";
  reference_ = std::move(rows);
  return std::nullopt;
}

FetchOutcome Fetch::Run() {
  summary_.data_dir = options_.data_dir;
  summary_.plan = plan_.name;
  if (auto failed = ReadEarlierData()) return *failed;
  summary_.update = earlier_.update;
  if (earlier_.update && options_.from_day) {
    return Fail(FetchFailure::kUsage,
                "--from: " + QuotePath(options_.data_dir) + " holds data up to " +
                    DateText(earlier_.last_day) +
                    ", and a fetch adds the days after it; --from is for a first fetch into an "
                    "empty folder");
  }
  if (auto failed = ReadIndexLists()) return *failed;

  const std::optional<int> last =
      earlier_.update ? std::optional<int>(earlier_.last_day) : std::nullopt;
  const int first = FirstDayToAsk(plan_, options_.today, options_.from_day, last);
  if (first > options_.today) return FetchOutcome{Status(), FetchFailure::kNone, summary_};

  // The calendar of the days to ask. A plan whose data ends before today (the free plan's, 12
  // weeks behind) or starts later than asked refuses the whole request and names the dates it
  // covers: the calendar is then asked again within them.
  int ask_from = first, ask_to = options_.today;
  ApiQuery calendar_query = CalendarQuery(ask_from, ask_to);
  auto calendar_records = client_.GetList(calendar_query, CalendarFields());
  if (!calendar_records.ok() && calendar_records.status().kind() == StatusKind::kNoPermission) {
    if (const auto covered = CoveredDatesOf(calendar_records.status().message())) {
      if (covered->first) ask_from = std::max(ask_from, *covered->first);
      if (covered->last && *covered->last < ask_to) {
        ask_to = *covered->last;
        summary_.plan_data_end = ask_to;
      }
      if (ask_from > ask_to) {
        if (earlier_.update) return FetchOutcome{Status(), FetchFailure::kNone, summary_};
        return Fail(FetchFailure::kApi, "the plan's data covers no day from " + DateText(first) +
                                            " to " + DateText(options_.today) + " (" +
                                            calendar_records.status().message() +
                                            "); nothing was written");
      }
      calendar_query = CalendarQuery(ask_from, ask_to);
      calendar_records = client_.GetList(calendar_query, CalendarFields());
    }
  }
  ++lists_done_;  // shown with the days, once their number is known
  if (!calendar_records.ok()) {
    const Status& error = calendar_records.status();
    // The first request is the test of the key: any other refusal here is about the key.
    if (error.kind() == StatusKind::kNoPermission) {
      return FailOnApi(Status::Error(StatusKind::kUnauthorized, error.message()));
    }
    return FailOnApi(error);
  }
  auto calendar = ReadCalendar(*calendar_records, QuoteText(calendar_query.Text()));
  if (!calendar.ok()) return Fail(FetchFailure::kApi, calendar.status().message());
  if (auto failed = AskDays(TradingDaysBetween(*calendar, ask_from, ask_to))) return *failed;

  if (market_.trading_days.empty()) {
    summary_.market = std::move(market_);
    summary_.requests = client_.requests_sent();
    summary_.from_cache = client_.answers_from_cache();
    if (earlier_.update) return FetchOutcome{Status(), FetchFailure::kNone, std::move(summary_)};
    return Fail(FetchFailure::kApi,
                "the API gave no prices for the trading days from " + DateText(first) + " to " +
                    DateText(options_.today) +
                    " (check --plan and --from: the free plan's data ends 12 weeks ago); nothing "
                    "was written");
  }
  if (auto failed = AskMaster()) return *failed;
  if (auto failed = AskTopix()) return *failed;
  summary_.requests = client_.requests_sent();
  summary_.from_cache = client_.answers_from_cache();
  if (Stopped()) return Fail(FetchFailure::kStopped, "stopped; nothing was written");
  if (market_.trading_days.empty()) {
    summary_.market = std::move(market_);
    return FetchOutcome{Status(), FetchFailure::kNone, std::move(summary_)};
  }

  DailyRowsInput input;
  input.source = "J-Quants API";
  input.split_form = SplitForm::kFactor;
  input.prices = PriceAdjustment::kRaw;
  input.codes = TakeCodeRows(market_);
  input.reference_index = std::move(reference_);
  input.stocks = std::move(stocks_);
  ImportTarget target;
  target.data_dir = options_.data_dir;
  target.driver_workdir = options_.driver_workdir;
  target.update = earlier_.update;
  target.locked = true;
  // A day of the API holds every code that traded: a last day with few rows is the market's, not
  // a download cut short.
  target.keep_partial_days = true;
  const ImportOutcome imported = ImportDailyRows(input, target, callbacks_.import);
  summary_.market = std::move(market_);
  if (!imported.status.ok()) {
    return Fail(imported.writing ? FetchFailure::kWriting : FetchFailure::kUsage,
                imported.status.message());
  }
  summary_.import = std::move(imported.summary);
  summary_.imported = true;
  if (cache_) cache_->ForgetUsed();
  return FetchOutcome{Status(), FetchFailure::kNone, std::move(summary_)};
}

}  // namespace

FetchOutcome FetchMarket(const FetchOptions& options, ApiClient& client, PageCache* cache,
                         const FetchCallbacks& callbacks) {
  Fetch fetch(options, client, cache, callbacks);
  return fetch.Run();
}

int JapanToday() {
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  return static_cast<int>((now + kJapanUtcOffsetSeconds) / 86400);
}

}  // namespace korvane
