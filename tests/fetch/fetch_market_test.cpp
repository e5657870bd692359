#include "fetch/fetch_market.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "data/formats.h"
#include "data/price_series.h"
#include "data/trading_calendar.h"
#include "fetch/http_transport.h"
#include "importer/import_lock.h"
#include "importer/import_prices.h"
#include "marketfiles/calendar_dates.h"
#include "marketfiles/series_bars.h"
#include "tests/support/api_market.h"
#include "tests/support/api_stand_in.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::ApiMarket;
using testing::ApiStandIn;
using testing::ListFiles;
using testing::ReadFile;
using testing::StandInFault;
using testing::TempDir;
using testing::WriteFile;

constexpr char kKey[] = "test-key-3f9a1c";

// Time that passes only when the client waits: no test sleeps.
class FakeClock : public Clock {
 public:
  double Now() override { return now_; }
  bool Sleep(double seconds) override {
    now_ += seconds;
    slept_ += seconds;
    return !stop_after_sleeps_ || --stop_after_sleeps_ > 0;
  }
  double slept() const { return slept_; }
  int stop_after_sleeps_ = 0;  // when set, the nth sleep says "stop"

 private:
  double now_ = 1000, slept_ = 0;
};

int Day(int yyyymmdd) { return DaysFromYyyymmdd(yyyymmdd); }

// Every file below `root` with its bytes, for comparing two directories.
std::vector<std::pair<std::string, std::string>> Contents(const std::filesystem::path& root) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files.emplace_back(entry.path().lexically_relative(root).string(), ReadFile(entry.path()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<SeriesBar> Bars(const std::filesystem::path& data, int period, int code) {
  return DecodeSeriesFile(ReadFile(data / SeriesFilePath(period, static_cast<float>(code))));
}

class FetchMarketTest : public ::testing::Test {
 protected:
  FetchMarketTest() : stand_in_(kKey) {
    market_ = testing::JanuaryMarket();
    stand_in_.SetMarket(testing::StandInOf(market_));
    stand_in_.SetPageSize(3);  // every day's bars come in pages
  }

  FetchOutcome Run(const std::filesystem::path& data, JQuantsPlan plan = JQuantsPlan::kPremium,
                   int today = Day(20240116), const std::string& key = kKey,
                   PageCache* cache = nullptr) {
    FetchOptions options;
    options.data_dir = data;
    options.plan = plan;
    options.today = today;
    options.stop = [this] { return stop_; };
    options.wait = wait_;
    ApiClientOptions client_options;
    client_options.base_url = stand_in_.base_url();
    client_options.api_key = key;
    client_options.requests_per_minute = PlanInfo(plan).requests_per_minute;
    ApiClient client(client_options, *transport_, clock_, {}, cache);
    FetchCallbacks callbacks;
    callbacks.note = [this](const std::string& text) { notes_.push_back(text); };
    return FetchMarket(options, client, cache, callbacks);
  }

  // Imports the same rows from the files `import` reads into `data`.
  void ImportCsv(const std::filesystem::path& data, const std::string& last_date) {
    WriteFile(dir_ / "csv" / "prices.csv", testing::PricesCsvOf(market_, last_date));
    WriteFile(dir_ / "csv" / "stocks.csv", testing::StockListCsvOf(market_));
    WriteFile(dir_ / "csv" / "topix.csv", testing::TopixCsvOf(market_, last_date));
    ImportOptions options;
    options.sources = {dir_ / "csv" / "prices.csv"};
    options.stock_list = dir_ / "csv" / "stocks.csv";
    options.index_file = dir_ / "csv" / "topix.csv";
    options.data_dir = data;
    const ImportOutcome outcome = ImportPrices(options, {});
    ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
  }

  TempDir dir_;
  ApiMarket market_;
  ApiStandIn stand_in_;
  std::unique_ptr<HttpTransport> transport_ = MakeCurlTransport();
  FakeClock clock_;
  bool stop_ = false;
  bool wait_ = false;
  std::vector<std::string> notes_;
};

// The first fetch writes exactly what importing the same rows from files writes: every served
// trading day, every bar, the splits, TOPIX as 1001, the tables from the master.
TEST_F(FetchMarketTest, FirstFetchEqualsAnImportOfTheSameRows) {
  const FetchOutcome outcome = Run(dir_ / "fetched");
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
  const FetchSummary& s = outcome.summary;
  EXPECT_TRUE(s.imported);
  EXPECT_FALSE(s.update);
  EXPECT_TRUE(s.topix);
  // Holidays ("0") and holiday trading ("3") are not asked; the half day ("2") is.
  EXPECT_EQ(stand_in_.DailyBarDatesAsked(),
            (std::vector<std::string>{"2024-01-04", "2024-01-05", "2024-01-09", "2024-01-10",
                                      "2024-01-12", "2024-01-15", "2024-01-16"}));
  // The days announced without bars are not trading days.
  EXPECT_EQ(s.market.days_without_prices, (std::vector<int>{Day(20240115), Day(20240116)}));
  EXPECT_EQ(s.market.trading_days.size(), 5u);
  EXPECT_EQ(s.market.unstorable.size(), 2u);  // 130A0 and 25935
  EXPECT_EQ(s.market.without_trade, 1);       // 72030 on 01-09

  ImportCsv(dir_ / "imported", "2024-01-12");
  EXPECT_EQ(Contents(dir_ / "fetched"), Contents(dir_ / "imported"));

  // Spot checks against the served values themselves.
  const auto data = dir_ / "fetched";
  const auto dates = ParseCalendarFile(ReadFile(data / "date.day"), data / "date.day");
  ASSERT_TRUE(dates.ok());
  EXPECT_EQ(std::vector<float>(dates->end() - 5, dates->end()),
            (std::vector<float>{240104, 240105, 240109, 240110, 240112}));
  const auto daily = Bars(data, formats::kDaily, 1301);
  EXPECT_EQ(daily[299], (SeriesBar{1880, 1905, 1875, 1901, 15000, 0}));
  EXPECT_EQ(daily[298], (SeriesBar{1870, 1890, 1860, 1882.5f, 16400, 100}));  // AdjFactor 0.5
  EXPECT_EQ(Bars(data, formats::kDaily, 7203)[297], SeriesBar{});             // no trading on 01-09
  EXPECT_EQ(Bars(data, formats::kDaily, 7203)[295],
            (SeriesBar{2580.5f, 2616, 2575, 2610.5f, 18373600, 0}));
  EXPECT_EQ(Bars(data, formats::kDaily, 9984)[296], (SeriesBar{899, 899, 860, 871, 310000, 0}));
  EXPECT_EQ(Bars(data, formats::kDaily, 9984)[299], SeriesBar{});  // delisted
  EXPECT_EQ(Bars(data, formats::kDaily, 1001)[299],
            (SeriesBar{2499.99f, 2525.6f, 2495.12f, 2520.47f, 0, 0}));
  EXPECT_EQ(ReadFile(data / "T1Code.Tbl"), "1301,6758\r\n");
  EXPECT_EQ(ReadFile(data / "T2Code.Tbl"), "7203\r\n");
  EXPECT_EQ(ReadFile(data / "KARAURI.Tbl"), "1301\r\n");
  EXPECT_EQ(ReadFile(data / "SHNCode.Tbl"), "7203\r\n");
}

// The second fetch asks only for the days after the last one fetched, and ends where one fetch of
// all the days ends.
TEST_F(FetchMarketTest, LaterFetchAsksOnlyForTheNewDays) {
  ASSERT_TRUE(Run(dir_ / "fetched").status.ok());
  testing::AddLaterDays(market_);
  stand_in_.SetMarket(testing::StandInOf(market_));
  stand_in_.ClearRequests();
  const FetchOutcome outcome = Run(dir_ / "fetched", JQuantsPlan::kPremium, Day(20240117));
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
  EXPECT_TRUE(outcome.summary.update);
  EXPECT_EQ(stand_in_.DailyBarDatesAsked(), (std::vector<std::string>{"2024-01-15", "2024-01-16"}));
  for (const std::string& request : stand_in_.Requests()) {
    if (request.starts_with("/markets/calendar") &&
        request.find("pagination_key") == std::string::npos) {
      EXPECT_EQ(request, "/markets/calendar?from=2024-01-13&to=2024-01-17");
    }
  }

  const FetchOutcome once = Run(dir_ / "once", JQuantsPlan::kPremium, Day(20240117));
  ASSERT_TRUE(once.status.ok()) << once.status.message();
  EXPECT_EQ(Contents(dir_ / "fetched"), Contents(dir_ / "once"));

  // Nothing new: nothing asked but the calendar, nothing written.
  stand_in_.ClearRequests();
  const auto before = Contents(dir_ / "fetched");
  const FetchOutcome again = Run(dir_ / "fetched", JQuantsPlan::kPremium, Day(20240117));
  ASSERT_TRUE(again.status.ok()) << again.status.message();
  EXPECT_FALSE(again.summary.imported);
  EXPECT_EQ(stand_in_.Requests(), (std::vector<std::string>{"/markets/calendar?from=2024-01-17&"
                                                            "to=2024-01-17"}));
  EXPECT_EQ(Contents(dir_ / "fetched"), before);
}

// Faults the client rides out (a 429 with Retry-After, a 500, a body cut inside its JSON, a
// connection closed early) leave the same data as a fetch without them.
TEST_F(FetchMarketTest, PassingFaultsLeaveTheSameData) {
  ASSERT_TRUE(Run(dir_ / "clean").status.ok());
  using Kind = StandInFault::Kind;
  stand_in_.QueueFault({Kind::kRateLimited, "/equities/bars/daily", "7"});
  stand_in_.QueueFault({Kind::kServerError, "/equities/bars/daily"});
  stand_in_.QueueFault({Kind::kCutJson, "/equities/bars/daily"});
  stand_in_.QueueFault({Kind::kCutConnection, "/equities/master"});
  stand_in_.QueueFault({Kind::kRateLimitedNoHint, "/indices/bars/daily/topix"});
  const double slept_before = clock_.slept();
  const FetchOutcome outcome = Run(dir_ / "faults");
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
  EXPECT_EQ(Contents(dir_ / "faults"), Contents(dir_ / "clean"));
  // 7 s as Retry-After said, 60 s for the 429 without it, and the back-off of the other three.
  EXPECT_GE(clock_.slept() - slept_before, 7 + 60 + 3 * 2);
}

// A failure that does not pass (a wrong key, a body that stays cut, the server down, Ctrl-C)
// leaves the data directory as it was, and no message holds the key.
TEST_F(FetchMarketTest, FailuresLeaveTheDirectoryAsItWas) {
  ASSERT_TRUE(Run(dir_ / "data").status.ok());
  testing::AddLaterDays(market_);
  stand_in_.SetMarket(testing::StandInOf(market_));
  const auto before = Contents(dir_ / "data");
  using Kind = StandInFault::Kind;
  struct Case {
    const char* name;
    std::vector<StandInFault> always;
    std::string key;
    FetchFailure failure;
  };
  const Case cases[] = {
      {"wrong key", {}, "wrong-key", FetchFailure::kKey},
      {"401 repeating the key",
       {{Kind::kUnauthorized, "/markets/calendar"}},
       kKey,
       FetchFailure::kKey},
      {"401 in the middle", {{Kind::kUnauthorized, "/equities/master"}}, kKey, FetchFailure::kKey},
      {"cut body", {{Kind::kCutJson, "/equities/bars/daily"}}, kKey, FetchFailure::kApi},
      {"closed connection",
       {{Kind::kCutConnection, "/indices/bars/daily/topix"}},
       kKey,
       FetchFailure::kApi},
      {"server down", {{Kind::kServerError, ""}}, kKey, FetchFailure::kApi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stand_in_.ClearFaults();
    for (const StandInFault& fault : c.always) stand_in_.FailAlways(fault);
    const FetchOutcome outcome = Run(dir_ / "data", JQuantsPlan::kPremium, Day(20240117), c.key);
    EXPECT_FALSE(outcome.status.ok());
    EXPECT_EQ(outcome.failure, c.failure) << outcome.status.message();
    EXPECT_EQ(outcome.status.message().find(kKey), std::string::npos) << outcome.status.message();
    EXPECT_EQ(Contents(dir_ / "data"), before);
  }
  stand_in_.ClearFaults();
  // A first fetch that fails creates no directory.
  stand_in_.FailAlways({Kind::kCutJson, "/equities/master"});
  EXPECT_EQ(Run(dir_ / "new").failure, FetchFailure::kApi);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new"));
  stand_in_.ClearFaults();
  // Ctrl-C while waiting out a rate limit.
  stand_in_.FailAlways({Kind::kRateLimited, "/equities/bars/daily", "30"});
  clock_.stop_after_sleeps_ = 2;
  EXPECT_EQ(Run(dir_ / "data", JQuantsPlan::kPremium, Day(20240117)).failure,
            FetchFailure::kStopped);
  EXPECT_EQ(Contents(dir_ / "data"), before);
}

// Without TOPIX in the plan, 1001 is the importer's index of the stocks, and later fetches keep to
// it without asking for TOPIX.
TEST_F(FetchMarketTest, PlanWithoutTopixMakesTheIndexFromTheStocks) {
  stand_in_.RefuseTopix(true);
  const FetchOutcome outcome = Run(dir_ / "data");
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
  EXPECT_FALSE(outcome.summary.topix);
  EXPECT_NE(outcome.summary.reference.find("does not give TOPIX"), std::string::npos);
  EXPECT_EQ(Bars(dir_ / "data", formats::kDaily, 1001)[295].close, 1000.0f);

  testing::AddLaterDays(market_);
  stand_in_.SetMarket(testing::StandInOf(market_));
  stand_in_.RefuseTopix(false);
  stand_in_.ClearRequests();
  ASSERT_TRUE(Run(dir_ / "data", JQuantsPlan::kPremium, Day(20240117)).status.ok());
  for (const std::string& request : stand_in_.Requests()) {
    EXPECT_FALSE(request.starts_with("/indices")) << request;
  }
}

// The free plan's data ends 12 weeks ago. The API refuses a calendar that reaches past it and
// names the dates the plan covers: the calendar is asked again within them, and no later day is
// asked. A service whose calendar reaches today has its newest day asked first; without prices,
// the days after the plan's end are not asked either.
TEST_F(FetchMarketTest, FreePlanAsksOnlyTheDaysItsDataHolds) {
  const int today = Day(20240112) + 7 * 12 + 1;  // 12 weeks after 01-12, and a day: a Saturday
  const int newest = today - 1;                  // the newest business day
  ApiMarket market = market_;
  for (int day = Day(20240117); day <= today; ++day) {
    market.calendar.push_back({ApiDateText(day), Weekday(day) % 6 == 0 ? "0" : "1"});
  }
  stand_in_.SetMarket(testing::StandInOf(market));
  stand_in_.LimitDataTo("2024-01-12");
  const FetchOutcome outcome = Run(dir_ / "data", JQuantsPlan::kFree, today);
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
  std::vector<std::string> calendars;
  for (const std::string& request : stand_in_.Requests()) {
    if (request.starts_with("/markets/calendar") &&
        request.find("pagination_key") == std::string::npos) {
      calendars.push_back(request);
    }
  }
  ASSERT_EQ(calendars.size(), 2u);
  EXPECT_NE(calendars[1].find("to=2024-01-12"), std::string::npos) << calendars[1];
  std::vector<std::string> asked = stand_in_.DailyBarDatesAsked();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(*std::max_element(asked.begin(), asked.end()), "2024-01-12");
  EXPECT_EQ(outcome.summary.plan_data_end, Day(20240112));
  EXPECT_EQ(outcome.summary.market.trading_days.back(), Day(20240112));
  EXPECT_TRUE(outcome.summary.days_not_in_plan.empty());

  stand_in_.LimitDataTo(std::nullopt);
  stand_in_.ClearRequests();
  const FetchOutcome lagging = Run(dir_ / "lagging", JQuantsPlan::kFree, today);
  ASSERT_TRUE(lagging.status.ok()) << lagging.status.message();
  asked = stand_in_.DailyBarDatesAsked();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), ApiDateText(newest));  // the newest day first
  EXPECT_EQ(*std::max_element(asked.begin() + 1, asked.end()), "2024-01-12");
  EXPECT_EQ(lagging.summary.plan_data_end, today - 84);
  EXPECT_EQ(lagging.summary.market.trading_days.back(), Day(20240112));

  // A key whose data reaches today keeps every day.
  market.bars.push_back({ApiDateText(newest), "13010", "1", "1", "1", "1", "1"});
  market.topix.push_back({ApiDateText(newest), "", "1", "1", "1", "1", "0"});
  stand_in_.SetMarket(testing::StandInOf(market));
  const FetchOutcome paid = Run(dir_ / "paid", JQuantsPlan::kFree, today);
  ASSERT_TRUE(paid.status.ok()) << paid.status.message();
  EXPECT_EQ(paid.summary.plan_data_end, 0);
  EXPECT_EQ(paid.summary.market.trading_days.back(), newest);
}

// A fetch that failed half-way is retried from the cache: the days already downloaded are not
// asked again, and once the data is in, the cache forgets them.
TEST_F(FetchMarketTest, RetryTakesTheDownloadedDaysFromTheCache) {
  PageCache cache(dir_ / "cache", 86400);
  stand_in_.FailAlways({StandInFault::Kind::kServerError, "/equities/master"});
  ASSERT_EQ(Run(dir_ / "data", JQuantsPlan::kPremium, Day(20240116), kKey, &cache).failure,
            FetchFailure::kApi);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
  stand_in_.ClearFaults();
  stand_in_.ClearRequests();
  PageCache retry_cache(dir_ / "cache", 86400);
  const FetchOutcome outcome =
      Run(dir_ / "data", JQuantsPlan::kPremium, Day(20240116), kKey, &retry_cache);
  ASSERT_TRUE(outcome.status.ok()) << outcome.status.message();
  // Only the days without prices (not kept) are asked again.
  EXPECT_EQ(stand_in_.DailyBarDatesAsked(), (std::vector<std::string>{"2024-01-15", "2024-01-16"}));
  EXPECT_EQ(outcome.summary.from_cache, 5);
  EXPECT_EQ(ListFiles(dir_ / "cache"), "");
  ImportCsv(dir_ / "imported", "2024-01-12");
  EXPECT_EQ(Contents(dir_ / "data"), Contents(dir_ / "imported"));
}

// TOPIX decides the calendar: trading days after its last bar wait for a later fetch, which then
// asks for them again; a day it lacks in between is imported with 1001 left without a bar.
TEST_F(FetchMarketTest, DaysAfterTopixsLastBarWait) {
  testing::AddLaterDays(market_);
  ApiMarket late = market_;
  late.topix.pop_back();                     // no TOPIX for 01-16 yet
  late.topix.erase(late.topix.begin() + 2);  // none for 01-09 at all
  stand_in_.SetMarket(testing::StandInOf(late));
  const FetchOutcome first = Run(dir_ / "data", JQuantsPlan::kPremium, Day(20240116));
  ASSERT_TRUE(first.status.ok()) << first.status.message();
  EXPECT_EQ(first.summary.days_held_back, std::vector<int>{Day(20240116)});
  EXPECT_EQ(first.summary.topix_missing, std::vector<int>{Day(20240109)});
  EXPECT_EQ(first.summary.import.last_date, 20240115);
  EXPECT_EQ(Bars(dir_ / "data", formats::kDaily, 1001)[296], SeriesBar{});  // 01-09

  late.topix.push_back(market_.topix.back());
  stand_in_.SetMarket(testing::StandInOf(late));
  stand_in_.ClearRequests();
  const FetchOutcome second = Run(dir_ / "data", JQuantsPlan::kPremium, Day(20240116));
  ASSERT_TRUE(second.status.ok()) << second.status.message();
  EXPECT_EQ(stand_in_.DailyBarDatesAsked(), std::vector<std::string>{"2024-01-16"});
  EXPECT_EQ(second.summary.import.last_date, 20240116);
}

// A folder holding other files is refused before anything is asked; so is --from on a later
// fetch.
TEST_F(FetchMarketTest, RefusesAForeignFolderBeforeAsking) {
  WriteFile(dir_ / "mine" / "notes.txt", "mine");
  const FetchOutcome outcome = Run(dir_ / "mine");
  EXPECT_EQ(outcome.failure, FetchFailure::kUsage);
  EXPECT_TRUE(stand_in_.Requests().empty());
  EXPECT_EQ(ReadFile(dir_ / "mine" / "notes.txt"), "mine");
}

// The folder is the fetch's from its start: while another import or fetch holds it, a fetch is
// refused before asking anything (exit status 1), or with --wait goes on once the other ends.
// What a killed import left is finished before the earlier data is read.
TEST_F(FetchMarketTest, HoldsTheFolderFromItsStart) {
  ImportCsv(dir_ / "data", "2024-01-12");
  auto other = ImportLock::Acquire(dir_ / "data", false);
  ASSERT_TRUE(other.ok()) << other.status().message();
  const FetchOutcome refused = Run(dir_ / "data");
  EXPECT_EQ(refused.failure, FetchFailure::kWriting);
  EXPECT_NE(refused.status.message().find((dir_ / "data").string()), std::string::npos)
      << refused.status.message();
  EXPECT_TRUE(stand_in_.Requests().empty());

  std::thread release([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    *other = ImportLock();
  });
  wait_ = true;
  const FetchOutcome waited = Run(dir_ / "data");
  release.join();
  ASSERT_TRUE(waited.status.ok()) << waited.status.message();
  EXPECT_TRUE(waited.summary.update);

  // An import over it killed half way: the fetch finishes it before it reads the earlier data.
  WriteFile(dir_ / "csv" / "prices.csv", testing::PricesCsvOf(market_, "2024-01-12"));
  ImportOptions options;
  options.sources = {dir_ / "csv" / "prices.csv"};
  options.data_dir = dir_ / "data";
  options.stop_commit_after = 3;
  ASSERT_EQ(ImportPrices(options, {}).status.kind(), StatusKind::kInterrupted);
  ASSERT_TRUE(std::filesystem::exists(dir_ / "data" / formats::kImportJournalFile));
  const FetchOutcome finished = Run(dir_ / "data");
  ASSERT_TRUE(finished.status.ok()) << finished.status.message();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / formats::kImportJournalFile));
  EXPECT_EQ(finished.summary.last_before, Day(20240112));  // the finished import's last day
}

}  // namespace
}  // namespace korvane
