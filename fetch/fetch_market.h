#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/status.h"
#include "fetch/api_client.h"
#include "fetch/jquants_api.h"
#include "fetch/market_rows.h"
#include "fetch/page_cache.h"
#include "importer/import_prices.h"

namespace korvane {

struct FetchOptions {
  std::filesystem::path data_dir;  // written as `korvane-cli import` writes it
  JQuantsPlan plan = JQuantsPlan::kFree;
  std::optional<int> from_day;  // a first fetch: the first day to ask for (day number)
  // A stock list file (as `import --stocks` reads) for the 日経平均 and JPX400 tables, which the
  // API does not give.
  std::optional<std::filesystem::path> stock_list;
  std::optional<std::filesystem::path> driver_workdir;  // writes "driver" naming data_dir there
  // The fetch holds the folder's lock (importer/import_lock.h) from its start to its end: another
  // import or fetch into it is waited for, or refused at once.
  bool wait = false;
  int today = 0;               // today in Japan, as a day number
  std::function<bool()> stop;  // true once the fetch is to stop
};

struct FetchCallbacks {
  // Lists asked (or taken from the cache) of those planned.
  std::function<void(int64_t done, int64_t total)> progress;
  std::function<void(const std::string&)> note;
  ImportCallbacks import;
};

// Why a fetch failed, for the caller's exit status.
enum class FetchFailure {
  kNone,
  kUsage,    // the options, the data directory or the stock list: nothing was asked or written
  kKey,      // the API refused the key: nothing written
  kApi,      // the API could not be reached or answered wrongly: nothing written
  kWriting,  // writing the data directory failed (it is left as it was)
  kStopped,  // stopped on request (Ctrl-C): nothing written
};

struct FetchSummary {
  std::filesystem::path data_dir;
  bool update = false;    // days added to an earlier import or fetch
  bool imported = false;  // the data directory was written (false: nothing new)
  std::string plan;       // the plan's name
  double requests_per_minute = 0;
  int last_before = 0;                  // update: the last day the directory held (day number)
  int first_asked = 0, last_asked = 0;  // the days asked for (day numbers; 0 when none)
  int days_asked = 0;
  std::vector<int> days_not_in_plan;  // refused as outside the plan's data
  // The plan's last day of data, when it ends before today (the free plan's delay) and cut the
  // days asked.
  int plan_data_end = 0;
  int64_t requests = 0, from_cache = 0;
  FetchedMarket market;             // the counts; the rows are released after the import
  std::vector<int> days_held_back;  // trading days after TOPIX's last bar: left for later
  bool topix = false;               // the reference index 1001 is TOPIX
  std::string reference;            // how 1001 was made, for a person
  std::vector<int> topix_missing;   // trading days imported without a TOPIX bar
  StockListReport stock_list;
  std::string index_lists;  // where 日経平均 and JPX400 came from, for a person
  ImportSummary import;
};

struct FetchOutcome {
  Status status;
  FetchFailure failure = FetchFailure::kNone;
  FetchSummary summary;
};

// Tonight's prices from the API into a data directory. A first fetch (the directory is missing or
// empty) asks for every trading day of the calendar from `from_day`, else from the start of the
// plan's history, to today: 300 daily bars, and weekly and monthly bars as far back as that
// reaches. A later fetch (the directory holds an earlier import) asks only for the trading days
// after its last day and adds them as `import --update` does. Days are asked by date (one list a
// day); the free plan's data ends 12 weeks ago unless the newest day shows otherwise. The master
// becomes the stock list, TOPIX the reference index 1001 where the plan gives it (else the
// importer's equal-weighted index, and a later fetch keeps to what the first one took). Nothing
// is written until every list has arrived; then the import writes the directory whole or not at
// all. On success the cache forgets the answers this fetch used.
FetchOutcome FetchMarket(const FetchOptions& options, ApiClient& client, PageCache* cache,
                         const FetchCallbacks& callbacks);

// Today's date in Japan (UTC+9) as a day number.
int JapanToday();

}  // namespace korvane
