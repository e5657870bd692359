#include "screening/screening_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "data/formats.h"
#include "settings/settings_file.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/file_faults.h"
#include "tradingindex/trading_index.h"

namespace korvane {
namespace {

using testing::FlatBars;
using testing::MarketFixture;

// The working directory's state after start-up: the market opened, the last date selected.
struct StartedUp {
  explicit StartedUp(const MarketFixture& m) {
    auto opened = OpenMarket(m.workdir());
    EXPECT_TRUE(opened.ok()) << opened.status().message();
    if (opened.ok()) market.emplace(std::move(*opened));
  }
  ScreeningSetup Setup(const MarketFixture&) const {
    ScreeningSetup setup;
    setup.market = &*market;
    setup.screen_bar = market->default_screen_bar;
    return setup;
  }

  std::optional<Market> market;
};

// Records what the run reports.
struct Recorder {
  std::vector<std::pair<int, std::string>> lines;
  std::vector<UniverseFailure> failures;
  std::vector<SeriesWarning> warnings;
  std::function<bool(int, int)> on_yield;

  ScreeningCallbacks Callbacks() {
    ScreeningCallbacks callbacks;
    callbacks.status = [this](int line, const std::string& text) {
      lines.emplace_back(line, text);
    };
    callbacks.yield = [this](int record, int total) {
      return on_yield ? on_yield(record, total) : true;
    };
    callbacks.universe_failure = [this](const UniverseFailure& f) { failures.push_back(f); };
    callbacks.warning = [this](const SeriesWarning& warning) { warnings.push_back(warning); };
    return callbacks;
  }
  std::string Last(int line) const {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (it->first == line) return it->second;
    }
    return "";
  }
  bool Showed(int line, const std::string& text) const {
    for (const auto& [l, t] : lines) {
      if (l == line && t == text) return true;
    }
    return false;
  }
};

ScreeningSettings MarketSettings() {
  return DecodeSettingsFile(testing::ScreeningMarketSettingsFile(), "settings").value();
}

ScreeningSettings NothingTicked() {
  ScreeningSettings settings;
  settings.universe.choice = kUniversePrime;
  return settings;
}

std::vector<int> Codes(const ScreeningOutcome& outcome) {
  std::vector<int> codes;
  for (const ResultRow& row : outcome.rows) codes.push_back(row.code);
  return codes;
}

std::string ResultsFile(const MarketFixture& m) {
  return DecodeCp932(testing::ReadFile(m.workdir() / "Zarek8.TXT"));
}

const std::string kHeader =
    "\"Ｎｏ．\",\"銘柄コード\",\"銘柄名\",\"終値\",\"前日比①\",\"前日比②\",\"前日比③\",\"出来高\","
    "\"売買指数\",\"カイリ\",\"５移平\",\"２５移平\",\"出来倍\",\"Tovin\"\r\n";

TEST(ScreeningRun, EndToEndResultsFile) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  const std::string data_before = testing::ListFiles(m.data());
  StartedUp start(m);
  Recorder rec;
  auto outcome =
      RunScreening(start.Setup(m), FixedScreeningInputs(MarketSettings()), rec.Callbacks());
  ASSERT_TRUE(outcome.ok()) << outcome.status().message();
  EXPECT_TRUE(outcome->completed);
  EXPECT_TRUE(outcome->write_status.ok()) << outcome->write_status.message();
  EXPECT_EQ(outcome->screen_week_bar, 300);
  EXPECT_EQ(outcome->records, 9);
  EXPECT_EQ(outcome->examined, 8);
  EXPECT_FALSE(outcome->universe_failed);
  EXPECT_TRUE(rec.warnings.empty());

  const std::string expected = testing::ReadFile(korvane::testing::ScreeningMarketResultsFile());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(testing::ReadFile(m.workdir() / "Zarek8.TXT"), expected);

  // Only the universe work file is added to the data directory.
  std::string data_after = testing::ListFiles(m.data());
  const size_t at = data_after.find("KENKUBUN.TBL\n");
  ASSERT_NE(at, std::string::npos) << data_after;
  EXPECT_EQ(data_after.erase(at, 13), data_before);

  EXPECT_EQ(rec.Last(kStatusDate), "  検索日付：2024/01/12");
  EXPECT_EQ(rec.Last(kStatusCount), "銘柄数: 9/ 9");
  EXPECT_EQ(rec.Last(kStatusStock), "銘柄 9984 ソフトバンクＧ  ");
  EXPECT_EQ(rec.Last(kStatusPassed), "合格銘柄数: 3 銘柄 8306   三菱ＵＦＪ   ");
  // The universe build reports on line 1 before the run's own counts.
  EXPECT_EQ(rec.lines[1].first, kStatusCount);
  EXPECT_EQ(rec.lines[1].second.rfind("銘柄数: 1  銘柄 1001 日経平均", 0), 0u)
      << rec.lines[1].second;
  EXPECT_TRUE(rec.Showed(kStatusPassed, "合格銘柄数: 1 銘柄 1301 極洋        "));
}

// A series file that exists but cannot be read counts as empty; the warning names it, below the
// data directory and in the message.
TEST(ScreeningRun, UnreadableSeriesFileIsNamed) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  std::filesystem::remove(m.data() / "w" / "7" / "w7203");
  std::filesystem::create_directories(m.data() / "w" / "7" / "w7203");
  StartedUp start(m);
  Recorder rec;
  auto outcome =
      RunScreening(start.Setup(m), FixedScreeningInputs(MarketSettings()), rec.Callbacks());
  ASSERT_TRUE(outcome.ok()) << outcome.status().message();
  ASSERT_EQ(rec.warnings.size(), 1u);
  EXPECT_EQ(rec.warnings[0].file, "w/7/w7203");
  EXPECT_NE(rec.warnings[0].message.find("w7203"), std::string::npos) << rec.warnings[0].message;
  EXPECT_EQ(outcome->rows.size(), 2u);  // 7203 no longer passes
}

TEST(ScreeningRun, IndexCodesShownButNeverScreened) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  StartedUp start(m);
  Recorder rec;
  // With no criterion ticked every stock with enough history passes; 1001 has a full history.
  auto outcome =
      RunScreening(start.Setup(m), FixedScreeningInputs(NothingTicked()), rec.Callbacks());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(Codes(*outcome), (std::vector<int>{1301, 2001, 7203, 7974, 8306}));
  EXPECT_TRUE(rec.Showed(kStatusCount, "銘柄数: 1/ 9"));
  EXPECT_TRUE(rec.Showed(kStatusStock, "銘柄 1001 日経平均      "));
  EXPECT_EQ(outcome->examined, 8);
}

TEST(ScreeningRun, EmptyUniverse) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  m.WriteCodeTable("T1Code.Tbl", "");
  StartedUp start(m);
  Recorder rec;
  auto outcome =
      RunScreening(start.Setup(m), FixedScreeningInputs(MarketSettings()), rec.Callbacks());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->records, 0);
  EXPECT_TRUE(rec.failures.empty());
  EXPECT_EQ(ResultsFile(m), " 20240112 \r\n 0 \r\n" + kHeader);
}

// A build that stops before listing any stock writes nothing, so the last results stay; one that
// stops after listing some screens those; an empty list without a failure writes a results file
// of no stock (EmptyUniverse above).
TEST(ScreeningRun, UniverseFailureWritesNothingWhenNoStockWasListed) {
  const struct {
    const char* name;
    std::string table;  // T1Code.Tbl; empty: no such file
    int number;
    bool written;
    std::vector<int> codes;
  } cases[] = {
      {"missing table", "", 53, false, {}},
      {"not a number first", "abc,1301", 13, false, {}},
      {"not a number after two", "1301,7203,abc,8306", 13, true, {1301, 7203}},
  };
  for (const auto& c : cases) {
    MarketFixture m;
    testing::WriteScreeningMarket(m);
    if (c.table.empty()) {
      std::filesystem::remove(m.data() / "T1Code.Tbl");
    } else {
      m.WriteCodeTable("T1Code.Tbl", c.table);
    }
    testing::WriteFile(m.workdir() / "Zarek8.TXT", "earlier results");
    StartedUp start(m);
    Recorder rec;
    auto outcome =
        RunScreening(start.Setup(m), FixedScreeningInputs(NothingTicked()), rec.Callbacks());
    ASSERT_TRUE(outcome.ok()) << c.name;
    EXPECT_TRUE(outcome->universe_failed) << c.name;
    EXPECT_TRUE(outcome->completed) << c.name;
    EXPECT_EQ(outcome->universe_empty, !c.written) << c.name;
    ASSERT_EQ(rec.failures.size(), 1u) << c.name;
    EXPECT_EQ(rec.failures[0].number, c.number) << c.name;
    EXPECT_EQ(rec.failures[0].file.filename(), "T1Code.Tbl") << c.name;
    EXPECT_EQ(Codes(*outcome), c.codes) << c.name;
    if (c.written) {
      EXPECT_EQ(ResultsFile(m).substr(0, 17), " 20240112 \r\n 2 \r\n") << c.name;
    } else {
      EXPECT_EQ(ResultsFile(m), "earlier results") << c.name;
      EXPECT_TRUE(outcome->results_file.empty()) << c.name;
    }
  }
}

const std::filesystem::path kExpectedResults = korvane::testing::ScreeningMarketResultsFile();

// Another run replaces the work file with its own list just as this one has built its universe,
// and again while it walks it: this run screens the universe it built, all nine records of it.
TEST(ScreeningRun, ScreensTheUniverseItBuiltWhateverHappensToTheWorkFile) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  StartedUp start(m);
  const auto other_run_publishes = [&m] {
    testing::WriteFile(m.data() / "other", testing::EncodeStockEntry(2001, "Other"));
    std::filesystem::rename(m.data() / "other", m.data() / "KENKUBUN.TBL");
  };
  Recorder rec;
  ScreeningCallbacks callbacks = rec.Callbacks();
  callbacks.status = [&](int line, const std::string& text) {
    if (line == kStatusCount && text.starts_with("銘柄数: 9  銘柄 9984")) other_run_publishes();
  };
  rec.on_yield = [&](int record, int) {
    if (record == 1) other_run_publishes();
    return true;
  };
  auto outcome = RunScreening(start.Setup(m), FixedScreeningInputs(MarketSettings()), callbacks);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->records, 9);
  EXPECT_EQ(testing::ReadFile(m.workdir() / "Zarek8.TXT"), testing::ReadFile(kExpectedResults));
}

// A work file that cannot be written (a read-only data directory, or a folder in its place): error
// 75 says so, the work file is left as it was, and the run screens the universe it built.
TEST(ScreeningRun, WorkFileThatCannotBeWrittenStillScreensTheUniverseBuilt) {
  for (const bool read_only : {true, false}) {
    MarketFixture m;
    testing::WriteScreeningMarket(m);
    const std::string stale = testing::EncodeStockEntry(2001, "Stale");
    if (read_only) {
      testing::WriteFile(m.data() / "KENKUBUN.TBL", stale);
    } else {
      std::filesystem::create_directory(m.data() / "KENKUBUN.TBL");
    }
    const std::string data_files = testing::ListFiles(m.data());
    StartedUp start(m);
    Recorder rec;
    StatusOr<ScreeningOutcome> outcome = Status::Error("not run");
    {
      testing::ScopedFileWriteCalls data_read_only(
          {.open = [&](const char* path, int flags, mode_t mode) {
            if (read_only && std::string_view(path).starts_with(m.data().string())) {
              errno = EROFS;
              return -1;
            }
            return ::open(path, flags, mode);
          }});
      outcome =
          RunScreening(start.Setup(m), FixedScreeningInputs(MarketSettings()), rec.Callbacks());
    }
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome->universe_failed);
    EXPECT_FALSE(outcome->universe_file_status.ok());
    ASSERT_EQ(rec.failures.size(), 1u) << read_only;
    EXPECT_EQ(rec.failures[0].number, 75);
    EXPECT_NE(rec.failures[0].detail.find("KENKUBUN.TBL"), std::string::npos);
    EXPECT_NE(rec.failures[0].detail.find(read_only ? "Read-only file system" : "is a folder"),
              std::string::npos)
        << rec.failures[0].detail;
    EXPECT_NE(rec.failures[0].detail.find("this run screens the 9 stocks it listed all the same"),
              std::string::npos)
        << rec.failures[0].detail;
    EXPECT_EQ(outcome->records, 9);
    EXPECT_EQ(testing::ReadFile(m.workdir() / "Zarek8.TXT"), testing::ReadFile(kExpectedResults));
    EXPECT_EQ(testing::ListFiles(m.data()), data_files);
    if (read_only) {
      EXPECT_EQ(testing::ReadFile(m.data() / "KENKUBUN.TBL"), stale);
    }
  }
}

// A full disk or a failing rename when the results file is written: the previous results stay
// whole, no temporary file is left, and the outcome names the file.
TEST(ScreeningRun, ResultsFileThatCannotBeWrittenKeepsThePrevious) {
  for (const bool at_rename : {false, true}) {
    MarketFixture m;
    testing::WriteScreeningMarket(m);
    testing::WriteFile(m.workdir() / "Zarek8.TXT", "previous results\r\n");
    StartedUp start(m);
    Recorder rec;
    int results_fd = -1;
    StatusOr<ScreeningOutcome> outcome = Status::Error("not run");
    {
      testing::ScopedFileWriteCalls full_disk({
          .open =
              [&](const char* path, int flags, mode_t mode) {
                const int fd = ::open(path, flags, mode);
                if (std::string_view(path).find("Zarek8.TXT") != std::string_view::npos) {
                  results_fd = fd;
                }
                return fd;
              },
          .write = [&](int fd, const void* data, size_t size) -> ssize_t {
            if (!at_rename && fd == results_fd) {
              errno = ENOSPC;
              return -1;
            }
            return ::write(fd, data, size);
          },
          .rename =
              [&](const char* from, const char* to) {
                if (at_rename && std::string_view(to).ends_with("Zarek8.TXT")) {
                  errno = EIO;
                  return -1;
                }
                return ::rename(from, to);
              },
      });
      outcome =
          RunScreening(start.Setup(m), FixedScreeningInputs(MarketSettings()), rec.Callbacks());
    }
    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome->completed);
    ASSERT_FALSE(outcome->write_status.ok());
    EXPECT_NE(outcome->write_status.message().find((m.workdir() / "Zarek8.TXT").string()),
              std::string::npos);
    EXPECT_EQ(testing::ReadFile(m.workdir() / "Zarek8.TXT"), "previous results\r\n");
    EXPECT_EQ(testing::ListFiles(m.workdir()).find(".tmp-"), std::string::npos);
    EXPECT_TRUE(rec.failures.empty());  // the work file was written
  }
}

// A series folder that cannot be read warns once, naming the folder, and a series file cut inside
// a bar warns naming the file; the run goes on.
TEST(ScreeningRun, UnreadableSeriesFolderAndCutFileWarn) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  // Folder d/7 holds the daily files of 7203 and 7974; a file takes its place.
  std::filesystem::remove_all(m.data() / "d/7");
  testing::WriteFile(m.data() / "d/7", "not a folder");
  const std::string cut = testing::ReadFile(m.data() / "w/8/w8306");
  testing::WriteFile(m.data() / "w/8/w8306", cut.substr(0, cut.size() - 10));
  StartedUp start(m);
  Recorder rec;
  auto outcome =
      RunScreening(start.Setup(m), FixedScreeningInputs(NothingTicked()), rec.Callbacks());
  ASSERT_TRUE(outcome.ok());
  std::vector<std::string> messages;
  for (const SeriesWarning& warning : rec.warnings) messages.push_back(warning.message);
  EXPECT_EQ(messages,
            (std::vector<std::string>{
                "folder \"" + (m.data() / "d/7").string() +
                    "\" cannot be read (Not a directory); every series file in it reads as "
                    "having no bars",
                "\"" + (m.data() / "w/8/w8306").string() +
                    "\" ends inside a bar (7790 bytes, not a whole number of 26-byte bars): it "
                    "was cut short; its bars past the last whole one read as zeros"}));
  EXPECT_EQ(Codes(*outcome), (std::vector<int>{1301, 2001, 8306}));
}

TEST(ScreeningRun, HistoryOf52BarsBeforeTheScreeningBar) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  // Weekly and daily first bars 248 leave 52 bars before bar 300, 249 only 51.
  const struct {
    int code, weekly_first, daily_first;
  } stocks[] = {{3001, 248, 1}, {3002, 249, 1}, {3003, 1, 248}, {3004, 1, 249}};
  std::string table;
  for (const auto& s : stocks) {
    m.AddStock(s.code, "S" + std::to_string(s.code));
    m.WriteSeries(2, s.code, FlatBars(100, 1000, s.weekly_first));
    m.WriteSeries(1, s.code, FlatBars(100, 1000, s.daily_first));
    table += std::to_string(s.code) + "\r\n";
  }
  m.WriteCodeTable("T1Code.Tbl", table);
  StartedUp start(m);
  Recorder rec;
  auto outcome =
      RunScreening(start.Setup(m), FixedScreeningInputs(NothingTicked()), rec.Callbacks());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(Codes(*outcome), (std::vector<int>{3001, 3003}));
}

TEST(ScreeningRun, TradingIndexCarriesOverFromTheStockBefore) {
  // 1302's weekly bars end at bar 290, so its own trading index stops there and bar 300 holds what
  // the stock before left in the run's trading-index series (nothing in a fresh run).
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  m.AddStock(1302, "WEEKS END EARLY");
  m.WriteSeries(2, 1302, FlatBars(100, 1000, 1, 290));
  m.WriteSeries(1, 1302, FlatBars(100, 1000));
  StartedUp start(m);
  for (const auto& [table, index] : {std::pair{"1301,1302", 43.0f}, std::pair{"1302", 0.0f}}) {
    m.WriteCodeTable("T1Code.Tbl", table);
    Recorder rec;
    auto outcome =
        RunScreening(start.Setup(m), FixedScreeningInputs(NothingTicked()), rec.Callbacks());
    ASSERT_TRUE(outcome.ok());
    ASSERT_FALSE(outcome->rows.empty());
    EXPECT_EQ(outcome->rows.back().code, 1302);
    EXPECT_EQ(outcome->rows.back().trading_index, index) << table;
  }
}

// Stocks at the edges of every check (WriteGateMarket): which pass with the trading index not
// ticked, and ticked with bounds that the index 1309 writes, and 1310 reads, lies outside or in.
TEST(ScreeningRun, StocksAtTheEdgesOfTheChecks) {
  MarketFixture m;
  testing::WriteGateMarket(m);
  StartedUp start(m);
  const auto index_up_to = [](const char* high) {
    ScreeningSettings settings = NothingTicked();
    settings.switches.Tick(Criterion::kTradingIndex);
    settings.parameters[Parameter::kTradingIndexLow] = "0";
    settings.parameters[Parameter::kTradingIndexHigh] = high;
    return settings;
  };
  const struct {
    std::string name;
    ScreeningSettings settings;
    std::vector<int> passing;
  } cases[] = {
      {"not ticked", NothingTicked(), {1302, 1303, 1305, 1306, 1308, 1309, 1310, 1311}},
      {"0 to 50", index_up_to("50"), {1302, 1303, 1305, 1306}},
      {"0 to 60", index_up_to("60"), {1302, 1303, 1305, 1306, 1309, 1310}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    auto outcome = RunScreening(start.Setup(m), FixedScreeningInputs(c.settings), rec.Callbacks());
    ASSERT_TRUE(outcome.ok());
    ASSERT_EQ(Codes(*outcome), c.passing);
    const ResultRow& last = outcome->rows.back();
    EXPECT_EQ(last.trading_index, c.passing.size() > 4 ? 54 : 43) << "code " << last.code;
  }
}

TEST(ScreeningRun, NoWeekAfterTheScreeningDate) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  using namespace std::chrono;
  // Every weekly date lies before the screening date 12 January 2024.
  m.WriteCalendars(testing::WeekdayCalendar(2024y / January / 12),
                   testing::SaturdayCalendar(2024y / January / 6));
  StartedUp start(m);
  Recorder rec;
  auto outcome =
      RunScreening(start.Setup(m), FixedScreeningInputs(NothingTicked()), rec.Callbacks());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->screen_week_bar, 0);
  EXPECT_TRUE(outcome->rows.empty());
  EXPECT_EQ(ResultsFile(m), " 20240112 \r\n 0 \r\n" + kHeader);
}

TEST(ScreeningRun, TradingIndexBoundsAreInclusive) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  m.WriteCodeTable("T1Code.Tbl", "1301\r\n");
  StartedUp start(m);
  // The flat weekly bars of 1301 give the index 43.7147 as a float.
  PriceSeries weekly;
  LoadPriceSeries(start.market->data, formats::kWeekly, 1301, weekly);
  AdjustForSplits(weekly);
  Series index{};
  ComputeTradingIndex(weekly, index);
  const float value = index[300];
  ASSERT_NEAR(value, 43.7147, 1e-4);
  const auto text = [](float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return std::string(buffer);
  };
  const struct {
    float low, high;
    size_t rows;
  } cases[] = {
      {value, value, 1},
      {0, value, 1},
      {value, 100, 1},
      {std::nextafter(value, 100.0f), 100, 0},
      {0, std::nextafter(value, 0.0f), 0},
  };
  for (const auto& c : cases) {
    ScreeningSettings settings = NothingTicked();
    settings.switches.Tick(Criterion::kTradingIndex);
    settings.parameters[Parameter::kTradingIndexLow] = text(c.low);
    settings.parameters[Parameter::kTradingIndexHigh] = text(c.high);
    Recorder rec;
    auto outcome = RunScreening(start.Setup(m), FixedScreeningInputs(settings), rec.Callbacks());
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->rows.size(), c.rows) << c.low << " " << c.high;
  }
}

TEST(ScreeningRun, NoDateSelected) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  StartedUp start(m);
  ScreeningSetup setup = start.Setup(m);
  setup.screen_bar = 0;
  Recorder rec;
  auto outcome = RunScreening(setup, FixedScreeningInputs(NothingTicked()), rec.Callbacks());
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->rows.empty());
  EXPECT_EQ(rec.Last(kStatusDate), "  検索日付：0000/00/00");
  EXPECT_EQ(ResultsFile(m), " 0 \r\n 0 \r\n" + kHeader);
}

TEST(ScreeningRun, StopAtAYieldWritesNothing) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  testing::WriteFile(m.workdir() / "Zarek8.TXT", "previous results");
  StartedUp start(m);
  Recorder rec;
  int yields = 0;
  rec.on_yield = [&](int record, int total) {
    ++yields;
    EXPECT_EQ(total, 9);
    return record < 3;
  };
  auto outcome =
      RunScreening(start.Setup(m), FixedScreeningInputs(NothingTicked()), rec.Callbacks());
  ASSERT_TRUE(outcome.ok());
  EXPECT_FALSE(outcome->completed);
  EXPECT_EQ(yields, 3);
  EXPECT_EQ(rec.Last(kStatusCount), "銘柄数: 2/ 9");  // record 3 was never shown
  EXPECT_EQ(testing::ReadFile(m.workdir() / "Zarek8.TXT"), "previous results");
}

TEST(ScreeningRun, UnusableParameterStopsBeforeAnything) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  StartedUp start(m);
  ScreeningSettings settings = MarketSettings();
  settings.parameters[Parameter::kVolumePeriod] = "５";
  Recorder rec;
  auto outcome = RunScreening(start.Setup(m), FixedScreeningInputs(settings), rec.Callbacks());
  ASSERT_FALSE(outcome.ok());
  EXPECT_NE(outcome.status().message().find("\"出来高増加\" box 1"), std::string::npos);
  EXPECT_NE(outcome.status().message().find("\"５\""), std::string::npos);
  EXPECT_TRUE(rec.lines.empty());
  EXPECT_FALSE(std::filesystem::exists(m.data() / "KENKUBUN.TBL"));
  EXPECT_FALSE(std::filesystem::exists(m.workdir() / "Zarek8.TXT"));
}

// Inputs the test changes while the run yields, as a person would in the window.
class ChangingInputs : public ScreeningInputs {
 public:
  explicit ChangingInputs(ScreeningSettings start) : now(std::move(start)) {}
  ScreeningSettings Current() const override { return now; }
  ScreeningSettings now;
};

TEST(ScreeningRun, InputsReadWhileRunning) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  StartedUp start(m);
  ScreeningSettings settings = NothingTicked();
  settings.switches.Tick(Criterion::kVolumeIncrease);  // 5 days, 1.3 times
  ChangingInputs inputs(settings);
  Recorder rec;
  rec.on_yield = [&](int record, int) {
    if (record == 6) {  // before 7203
      ParameterTexts& texts = inputs.now.parameters;
      inputs.now.switches.Tick(Criterion::kTradingIndex);
      texts[Parameter::kTradingIndexLow] = "0";
      texts[Parameter::kTradingIndexHigh] = "40";
      texts[Parameter::kVolumePeriod] = "1";  // the volume-ratio column follows at once
      // The criteria's parameters were read at the start.
      texts[Parameter::kVolumeMultiple] = "100";
    }
    if (record == 8) {  // before 8306: texts that are not numbers keep the last values
      inputs.now.parameters[Parameter::kTradingIndexHigh] = "abc";
      inputs.now.parameters[Parameter::kVolumePeriod] = "x";
    }
    return true;
  };
  auto outcome = RunScreening(start.Setup(m), inputs, rec.Callbacks());
  ASSERT_TRUE(outcome.ok()) << outcome.status().message();
  // 1301 before the range was ticked; 7203 (index 32.6) inside 0..40; 7974 (54.8) and 8306 (43.7)
  // outside it; 2001 has no volume increase.
  EXPECT_EQ(Codes(*outcome), (std::vector<int>{1301, 7203}));
  ASSERT_EQ(outcome->rows.size(), 2u);
  EXPECT_EQ(outcome->rows[0].volume_ratio, 2.0f);  // 2000 over the 5-day mean 1000
  EXPECT_EQ(outcome->rows[1].volume_ratio, 1.5f);  // 9000 over the day before, 6000
}

TEST(ScreeningRun, CriteriaSwitchesReadAtEveryStock) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  StartedUp start(m);
  // 2001 (record 4) is the one stock with enough history and no volume increase.
  for (const bool ticked_from_2001 : {false, true}) {
    ScreeningSettings settings = NothingTicked();
    settings.switches.Tick(Criterion::kVolumeIncrease, !ticked_from_2001);
    ChangingInputs inputs(settings);
    Recorder rec;
    rec.on_yield = [&](int record, int) {
      if (record == 4) inputs.now.switches.Tick(Criterion::kVolumeIncrease, ticked_from_2001);
      return true;
    };
    auto outcome = RunScreening(start.Setup(m), inputs, rec.Callbacks());
    ASSERT_TRUE(outcome.ok());
    if (ticked_from_2001) {
      EXPECT_EQ(Codes(*outcome), (std::vector<int>{1301, 7203, 7974, 8306}));
    } else {
      EXPECT_EQ(Codes(*outcome), (std::vector<int>{1301, 2001, 7203, 7974, 8306}));
    }
  }
}

TEST(ScreeningRun, ScreenBarOutsideTheCalendarIsRefused) {
  MarketFixture m;
  testing::WriteScreeningMarket(m);
  StartedUp start(m);
  ScreeningSetup setup = start.Setup(m);
  setup.screen_bar = 301;
  Recorder rec;
  EXPECT_FALSE(RunScreening(setup, FixedScreeningInputs(NothingTicked()), rec.Callbacks()).ok());
}

TEST(YearStartBar, FourDigitDatesAcrossTheCentury) {
  TradingCalendar calendar;
  // Bar k is day k of a calendar that crosses from 1999 into 2000.
  const int32_t dates[] = {19981230, 19990104, 19990105, 19990106, 19991230, 20000104, 20000105};
  for (int k = 1; k <= 7; ++k) calendar.yyyymmdd[k] = dates[k - 1];
  EXPECT_EQ(FindYearStartBar(calendar, 7, 7), 4);  // first date after 1999/01/05
  EXPECT_EQ(FindYearStartBar(calendar, 7, 6), 3);  // first date after 1999/01/04
  EXPECT_EQ(FindYearStartBar(calendar, 2, 7), 0);  // the search stops at the last bar
  EXPECT_EQ(FindYearStartBar(calendar, 7, 0), 1);  // no date: every date is later
  calendar.yyyymmdd[8] = INT32_MIN;  // no calendar file may hold it; still no overflow
  EXPECT_EQ(FindYearStartBar(calendar, 7, 8), 1);
}

TEST(StatusDate, Pattern) {
  EXPECT_EQ(StatusDateText(20240115), "2024/01/15");
  EXPECT_EQ(StatusDateText(19991231), "1999/12/31");
  EXPECT_EQ(StatusDateText(0), "0000/00/00");
}

}  // namespace
}  // namespace korvane
