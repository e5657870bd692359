#pragma once

// A small market-data directory written by a test: calendars, price series, INDEX files and code
// tables, in the package's formats.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "tests/support/series_file.h"
#include "tests/support/temp_dir.h"

namespace korvane::testing {

// YYMMDD as the calendar files hold it (a plain integer, leading zeros dropped).
inline int Yymmdd(std::chrono::year_month_day d) {
  return (static_cast<int>(d.year()) % 100) * 10000 + static_cast<int>(unsigned(d.month())) * 100 +
         static_cast<int>(unsigned(d.day()));
}

// 300 weekday dates ending on `last` (a weekday), oldest first.
inline std::vector<int> WeekdayCalendar(std::chrono::year_month_day last) {
  using namespace std::chrono;
  std::vector<int> dates;
  for (sys_days d{last}; dates.size() < 300; d -= days{1}) {
    const weekday w{d};
    if (w != Saturday && w != Sunday) dates.insert(dates.begin(), Yymmdd(year_month_day{d}));
  }
  return dates;
}

// 300 Saturdays ending on `last` (a Saturday), oldest first.
inline std::vector<int> SaturdayCalendar(std::chrono::year_month_day last) {
  using namespace std::chrono;
  std::vector<int> dates;
  for (sys_days d{last}; dates.size() < 300; d -= days{7}) {
    dates.insert(dates.begin(), Yymmdd(year_month_day{d}));
  }
  return dates;
}

// 300 month ends ending with the month of `last`, oldest first (the last calendar day of each).
inline std::vector<int> MonthEndCalendar(std::chrono::year_month last) {
  using namespace std::chrono;
  std::vector<int> dates;
  for (year_month m = last; dates.size() < 300; m -= months{1}) {
    dates.insert(dates.begin(), Yymmdd(year_month_day{m / std::chrono::last}));
  }
  return dates;
}

// `count` bars that open, close and range at `price`; bars before `first_bar` are zeros.
inline std::vector<BarRecord> FlatBars(float price, double volume, int first_bar = 1,
                                       int count = 300) {
  std::vector<BarRecord> bars(count);
  for (int k = first_bar; k <= count; ++k) bars[k - 1] = {price, price, price, price, volume, 0};
  return bars;
}

class MarketFixture {
 public:
  // The data directory is "data" below the temporary directory, which is also the working
  // directory: it holds "driver".
  MarketFixture() {
    WriteFile(dir_ / "driver", "\"data/\"\r\n");
    std::filesystem::create_directories(data());
  }

  const std::filesystem::path& workdir() const { return dir_.path(); }
  std::filesystem::path data() const { return dir_ / "data"; }

  void WriteCalendars(const std::vector<int>& daily, const std::vector<int>& weekly) {
    WriteFile(data() / "date.day", NumberLines(daily));
    WriteFile(data() / "DATE.WEK", NumberLines(weekly));
  }

  void WriteMonthlyCalendar(const std::vector<int>& monthly) {
    WriteFile(data() / "date.mon", NumberLines(monthly));
  }

  // period 1 daily, 2 weekly, 3 monthly.
  void WriteSeries(int period, int code, const std::vector<BarRecord>& bars) {
    const char letter = period == 1 ? 'd' : period == 2 ? 'w' : 'm';
    const std::string folder = std::to_string(code / 1000 - (code % 1000 == 0 ? 1 : 0));
    WriteFile(data() / std::string(1, letter) / folder / (letter + std::to_string(code)),
              EncodeSeriesFile(bars));
  }

  // Puts the stock into its INDEX slot; `name` is UTF-8, stored as CP932 padded with blanks.
  void AddStock(int code, const std::string& name) {
    const int digit = (code % 1000 == 0 ? code - 1000 : code) / 1000;
    const int record = code % 1000 == 0 ? 1000 : code % 1000;
    std::string& bytes = index_[digit];
    if (bytes.size() < static_cast<size_t>(record) * 20) bytes.resize(record * 20, '\0');
    bytes.replace((record - 1) * 20, 20,
                  EncodeStockEntry(static_cast<float>(code), EncodeCp932(name).value()));
    WriteFile(data() / ("INDEX" + std::to_string(digit)), bytes);
  }

  void WriteCodeTable(const std::string& name, const std::string& text) {
    WriteFile(data() / name, text);
  }

 private:
  static std::string NumberLines(const std::vector<int>& numbers) {
    std::string text;
    for (int n : numbers) text += std::to_string(n) + "\r\n";
    return text;
  }

  TempDir dir_;
  std::map<int, std::string> index_;
};

// The market of the end-to-end screening: daily bars end on Friday 12 January 2024, weekly bars
// on the Saturday after. Universe choice 2 lists, in this order:
//   1001 an index code: never loaded
//   1301 passes: flat weekly bars (trading index 43.71), daily close 495 -> 510, volume doubled
//   1332 weekly history starts at bar 260: too short
//   2001 flat volume: fails the volume increase
//   6758 daily history starts at bar 250: too short
//   7203 passes: weekly bars that open high and close low (index 32.60); a 2-for-1 split at daily
//        bar 290, daily close 1010 -> 1005, volume 9000 after 5000, 5000, 5000, 5000, 6000
//   7974 weekly bars that open low and close high: index 54.83, above the upper bound 50
//   8306 passes: flat at 800, volume 1.5 times the mean; its name starts with two blanks
//   9984 listed, but without any series file
inline void WriteScreeningMarket(MarketFixture& m) {
  using namespace std::chrono;
  m.WriteCalendars(WeekdayCalendar(2024y / January / 12), SaturdayCalendar(2024y / January / 13));

  const auto flat_week = [](float price) { return FlatBars(price, 10000); };
  const auto rising_weeks = [](float price) {  // open 1 below the close and the low
    auto bars = FlatBars(price, 10000);
    for (auto& b : bars) b.open = b.low = price - 1;
    return bars;
  };
  const auto falling_weeks = [](float price) {  // open and high 1 above the close and the low
    auto bars = FlatBars(price, 10000);
    for (auto& b : bars) b.open = b.high = price + 1;
    return bars;
  };

  m.AddStock(1001, "日経平均");
  m.WriteSeries(1, 1001, FlatBars(30000, 1000));  // the reference series: last bar 300
  m.WriteSeries(2, 1001, FlatBars(30000, 1000));

  m.AddStock(1301, "極洋");
  m.WriteSeries(2, 1301, flat_week(500));
  auto d1301 = FlatBars(500, 1000);
  d1301[298] = {495, 495, 495, 495, 1000, 0};
  d1301[299] = {510, 510, 510, 510, 2000, 0};
  m.WriteSeries(1, 1301, d1301);

  m.AddStock(1332, "ニッスイ");
  m.WriteSeries(2, 1332, FlatBars(700, 10000, 260));
  auto d1332 = FlatBars(700, 1000);
  d1332[299].volume = 5000;
  m.WriteSeries(1, 1332, d1332);

  m.AddStock(2001, "ニップン");
  m.WriteSeries(2, 2001, flat_week(1500));
  m.WriteSeries(1, 2001, FlatBars(1500, 1000));

  m.AddStock(6758, "ソニーＧ");
  m.WriteSeries(2, 6758, flat_week(12000));
  auto d6758 = FlatBars(12000, 1000, 250);
  d6758[299].volume = 5000;
  m.WriteSeries(1, 6758, d6758);

  m.AddStock(7203, "トヨタ自動車");
  m.WriteSeries(2, 7203, falling_weeks(2500));
  auto d7203 = FlatBars(2000, 5000);
  for (int k = 290; k <= 298; ++k) d7203[k - 1] = {1000, 1000, 1000, 1000, 5000, 0};
  d7203[289].split = 100;
  d7203[298] = {1010, 1010, 1010, 1010, 6000, 0};
  d7203[299] = {1005, 1005, 1005, 1005, 9000, 0};
  m.WriteSeries(1, 7203, d7203);

  m.AddStock(7974, "任天堂");
  m.WriteSeries(2, 7974, rising_weeks(8000));
  auto d7974 = FlatBars(8000, 1000);
  d7974[299].volume = 5000;
  m.WriteSeries(1, 7974, d7974);

  m.AddStock(8306, "  三菱ＵＦＪ");
  m.WriteSeries(2, 8306, flat_week(800));
  auto d8306 = FlatBars(800, 1000);
  d8306[299].volume = 1500;
  m.WriteSeries(1, 8306, d8306);

  m.AddStock(9984, "ソフトバンクＧ");

  m.WriteCodeTable("T1Code.Tbl", "1001,1301,1332,2001,6758\r\n7203,7974,8306,9984\r\n");
}

// A market whose stocks sit exactly at the edges of the run's checks on the last daily bar (300,
// Friday 12 January 2024), whose screening week is weekly bar 300. Universe choice 2 lists, in
// this order:
//   1001 the reference series, flat
//   1301 weekly bars from 249: 51 before the screening week, too few
//   1302 weekly bars from 248: exactly 52
//   1303 weekly bars from 247: 53
//   1304 daily bars from 249: 51 before the screening bar, too few
//   1305 daily bars from 248: exactly 52
//   1306 daily bars from 247: 53
//   1307 a daily bar 300 with an open but a close of 0
//   1308 a weekly bar 300 with an open but a close of 0
//   1309 weekly bars that open low and close high: trading index 54.83 at the screening week
//   1310 weekly bars ending at 299 with a close but no open at 300: it writes no trading index
//        at the screening week and reads the one 1309 left
//   1311 weekly bars ending at 299, nothing at 300: no weekly close at the screening week
// Every other series is flat: weekly bars trade 10000, daily bars 1000, 2000 on the last bar.
inline void WriteGateMarket(MarketFixture& m) {
  using namespace std::chrono;
  m.WriteCalendars(WeekdayCalendar(2024y / January / 12), SaturdayCalendar(2024y / January / 13));
  const auto weeks = [](int first_bar) { return FlatBars(500, 10000, first_bar); };
  const auto days = [](int first_bar) {
    auto bars = FlatBars(500, 1000, first_bar);
    bars[299].volume = 2000;
    return bars;
  };
  m.AddStock(1001, "日経平均");
  m.WriteSeries(1, 1001, FlatBars(30000, 1000));
  m.WriteSeries(2, 1001, FlatBars(30000, 1000));
  const auto add = [&m](int code, const std::vector<BarRecord>& weekly,
                        const std::vector<BarRecord>& daily) {
    m.AddStock(code, "境界" + std::to_string(code));
    m.WriteSeries(2, code, weekly);
    m.WriteSeries(1, code, daily);
  };
  add(1301, weeks(249), days(1));
  add(1302, weeks(248), days(1));
  add(1303, weeks(247), days(1));
  add(1304, weeks(1), days(249));
  add(1305, weeks(1), days(248));
  add(1306, weeks(1), days(247));
  auto no_daily_close = days(1);
  no_daily_close[299].close = 0;
  add(1307, weeks(1), no_daily_close);
  auto no_weekly_close = weeks(1);
  no_weekly_close[299].close = 0;
  add(1308, no_weekly_close, days(1));
  auto rising = weeks(1);
  for (auto& b : rising) b.open = b.low = 499;
  add(1309, rising, days(1));
  auto close_only = weeks(1);
  close_only[299].open = close_only[299].high = 0;
  add(1310, close_only, days(1));
  auto ended = weeks(1);
  ended[299] = {};
  add(1311, ended, days(1));
  m.WriteCodeTable("T1Code.Tbl",
                   "1001,1301,1302,1303,1304,1305,1306\r\n1307,1308,1309,1310,1311\r\n");
}

// The results file the end-to-end screening writes (WriteScreeningMarket with
// ScreeningMarketSettingsFile), kept in the source tree.
inline std::filesystem::path ScreeningMarketResultsFile() {
  return std::filesystem::path(KORVANE_SOURCE_DIR) /
         "tests/screening/fixtures/screening_market_Zarek8.TXT";
}

// The settings of the end-to-end screening: trading index 0 to 50 and a volume increase of 1.3
// times the 5-day mean, universe choice 2.
inline std::string ScreeningMarketSettingsFile() {
  return "1,0,0,0,1,0,0,0,0,0\r\n"
         "\"0\",\"50\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\",\"10\",\"5\",\"25\",\"9\",\"3\","
         "\"3\","
         "\"0\",\"20\"\r\n"
         "0,0\r\n0\r\n0\r\n2,\"\"\r\n";
}

}  // namespace korvane::testing
