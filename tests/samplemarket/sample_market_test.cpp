#include "samplemarket/sample_market.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "base/csv_reader.h"
#include "base/number_text.h"
#include "data/data_dir.h"
#include "data/driver_file.h"
#include "data/formats.h"
#include "data/my_fund_file.h"
#include "data/price_series.h"
#include "data/trading_calendar.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::ListFiles;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

constexpr SampleMarketOptions kSmall{60, 7};

// The manifest's lines, split into words and keyed by their first word.
std::multimap<std::string, std::vector<std::string>> ReadManifest(
    const std::filesystem::path& dir) {
  std::multimap<std::string, std::vector<std::string>> lines;
  std::istringstream text(ReadFile(dir / kSampleManifestFile));
  std::string line;
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    if (parts.empty() || parts[0] == "#") continue;
    const std::string kind = parts[0];
    parts.erase(parts.begin());
    lines.emplace(kind, parts);
  }
  return lines;
}

// The word after `key` in a manifest line, as a number.
int After(const std::vector<std::string>& words, const std::string& key) {
  auto it = std::find(words.begin(), words.end(), key);
  EXPECT_NE(it, words.end()) << key;
  if (it == words.end() || it + 1 == words.end()) return -1;
  return std::stoi(*(it + 1));
}

// "150-152" or "150" as a pair of bars.
std::pair<int, int> BarRange(const std::string& text) {
  const size_t dash = text.find('-');
  if (dash == std::string::npos) return {std::stoi(text), std::stoi(text)};
  return {std::stoi(text.substr(0, dash)), std::stoi(text.substr(dash + 1))};
}

struct RawBar {
  float open, high, low, close;
  double volume;
  int16_t split;
};

// The records of a series file as they lie on disk (no load rules).
std::vector<RawBar> RawBars(const std::filesystem::path& file) {
  const std::string bytes = ReadFile(file);
  std::vector<RawBar> bars;
  for (size_t at = 0; at + formats::kPriceBarSize <= bytes.size(); at += formats::kPriceBarSize) {
    RawBar b;
    std::memcpy(&b.open, bytes.data() + at + formats::kPriceBarOpen, 4);
    std::memcpy(&b.high, bytes.data() + at + formats::kPriceBarHigh, 4);
    std::memcpy(&b.low, bytes.data() + at + formats::kPriceBarLow, 4);
    std::memcpy(&b.close, bytes.data() + at + formats::kPriceBarClose, 4);
    std::memcpy(&b.volume, bytes.data() + at + formats::kPriceBarVolume, 8);
    std::memcpy(&b.split, bytes.data() + at + formats::kPriceBarSplit, 2);
    bars.push_back(b);
  }
  return bars;
}

std::vector<int> ReadCodes(const std::string& text) {
  std::vector<int> codes;
  CsvReader reader(text);
  while (auto item = reader.Next()) {
    auto value = ParseDouble(item->text);
    EXPECT_TRUE(value.has_value()) << item->text;
    if (value) codes.push_back(static_cast<int>(*value));
  }
  return codes;
}

std::chrono::year_month_day Date(int yyyymmdd) {
  using namespace std::chrono;
  return year_month_day{year{yyyymmdd / 10000}, month{static_cast<unsigned>(yyyymmdd / 100 % 100)},
                        day{static_cast<unsigned>(yyyymmdd % 100)}};
}

std::chrono::weekday WeekdayOf(int yyyymmdd) {
  return std::chrono::weekday{std::chrono::sys_days{Date(yyyymmdd)}};
}

// One small sample written once for all tests of this file.
class SampleMarketTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    workdir_ = new TempDir();
    auto written = WriteSampleMarket(workdir_->path(), kSmall);
    ASSERT_TRUE(written.ok()) << written.status().message();
    summary_ = new SampleMarketSummary(*written);
    manifest_ =
        new std::multimap<std::string, std::vector<std::string>>(ReadManifest(workdir_->path()));
  }
  static void TearDownTestSuite() {
    delete manifest_;
    delete summary_;
    delete workdir_;
  }

  static std::filesystem::path Data() { return workdir_->path() / "data"; }
  static std::vector<std::vector<std::string>> Cases(const std::string& kind) {
    std::vector<std::vector<std::string>> found;
    auto [first, last] = manifest_->equal_range(kind);
    for (auto it = first; it != last; ++it) found.push_back(it->second);
    return found;
  }
  static int CodeOf(const std::string& kind) {
    auto cases = Cases(kind);
    EXPECT_EQ(cases.size(), 1u) << kind;
    return cases.empty() ? 0 : std::stoi(cases[0][0]);
  }
  static PriceSeries Load(int period, int code) {
    DataDir dir(Data());
    PriceSeries series;
    Status status = LoadPriceSeries(dir, period, static_cast<float>(code), series);
    EXPECT_TRUE(status.ok()) << status.message();
    return series;
  }
  static std::vector<RawBar> Raw(int period, int code) {
    return RawBars(Data() / SeriesFilePath(period, static_cast<float>(code)));
  }
  static TradingCalendar Calendar() {
    DataDir dir(Data());
    PriceSeries series;
    auto load = LoadTradingCalendar(dir, formats::kDaily, series);
    EXPECT_TRUE(load.ok()) << load.status().message();
    return load.ok() ? load->calendar : TradingCalendar{};
  }

  static TempDir* workdir_;
  static SampleMarketSummary* summary_;
  static std::multimap<std::string, std::vector<std::string>>* manifest_;
};

TempDir* SampleMarketTest::workdir_ = nullptr;
SampleMarketSummary* SampleMarketTest::summary_ = nullptr;
std::multimap<std::string, std::vector<std::string>>* SampleMarketTest::manifest_ = nullptr;

TEST_F(SampleMarketTest, WritesTheWorkingDirectoryAndTheDataDirectory) {
  EXPECT_EQ(summary_->stocks, kSmall.stocks);
  EXPECT_FALSE(summary_->replaced_previous);
  const std::string files = ListFiles(workdir_->path());
  for (const char* name : {"driver",
                           "INPTMP1",
                           "INPTMP2",
                           "INPTMP3",
                           "sample-manifest.txt",
                           "data/INDEX1",
                           "data/INDEX9",
                           "data/date.day",
                           "data/DATE.WEK",
                           "data/date.mon",
                           "data/T0Code.Tbl",
                           "data/T1Code.Tbl",
                           "data/T2Code.Tbl",
                           "data/T3Code.Tbl",
                           "data/O0Code.Tbl",
                           "data/O2Code.Tbl",
                           "data/M0Code.Tbl",
                           "data/TENCode.Tbl",
                           "data/225Code.Tbl",
                           "data/300Code.Tbl",
                           "data/SHNCode.Tbl",
                           "data/KARAURI.Tbl",
                           "data/d/1/d1001",
                           "data/w/1/w1001",
                           "data/m/1/m1001"}) {
    EXPECT_NE(files.find(std::string(name) + "\n"), std::string::npos) << name;
  }
  // One weekly calendar: "date.wek" is the same file under case-insensitive lookup.
  EXPECT_EQ(files.find("data/date.wek\n"), std::string::npos);
  EXPECT_EQ(files.find("KENKUBUN"), std::string::npos);

  EXPECT_EQ(ReadFile(workdir_->path() / "driver"), "\"data/\"\r\n");
  auto data_dir = ReadDriverFile(workdir_->path());
  ASSERT_TRUE(data_dir.ok()) << data_dir.status().message();
  EXPECT_TRUE(std::filesystem::equivalent(*data_dir, Data()));
}

TEST_F(SampleMarketTest, CalendarsOfTradingDaysSaturdaysAndMonthEnds) {
  DataDir dir(Data());
  PriceSeries series;
  auto load = LoadTradingCalendar(dir, formats::kDaily, series);
  ASSERT_TRUE(load.ok()) << load.status().message();
  EXPECT_EQ(load->selected_position, 299);
  const TradingCalendar& cal = load->calendar;
  EXPECT_EQ(cal.yyyymmdd[300], 20261211);
  EXPECT_EQ(cal.weekly[300], 20261212);
  for (int k = 1; k <= 300; ++k) {
    const int day = cal.yyyymmdd[k];
    if (k > 1) {
      ASSERT_LT(cal.yyyymmdd[k - 1], day);
    }
    const auto wd = WeekdayOf(day);
    EXPECT_TRUE(wd != std::chrono::Saturday && wd != std::chrono::Sunday) << day;
    const int mmdd = day % 10000;
    EXPECT_TRUE(mmdd != 101 && mmdd != 102 && mmdd != 103 && mmdd != 1231 && mmdd != 503 &&
                mmdd != 505)
        << day;
    EXPECT_EQ(WeekdayOf(cal.weekly[k]), std::chrono::Saturday) << cal.weekly[k];
    // Every trading day lies in the week of the weekly bar that FindWeekIndex gives it.
    int16_t week = 0;
    FindWeekIndex(cal, static_cast<int16_t>(k), week);
    ASSERT_GE(week, 1) << day;
    using std::chrono::sys_days;
    EXPECT_LT(day, cal.weekly[week]);
    EXPECT_GT(sys_days{Date(day)}, sys_days{Date(cal.weekly[week])} - std::chrono::days{7}) << day;
  }
  int16_t last_week = 0;
  FindWeekIndex(cal, 300, last_week);
  EXPECT_EQ(last_week, 300);

  // Monthly dates: the last day of 300 consecutive months, ending December 2026.
  const std::vector<int> month_ends = ReadCodes(ReadFile(Data() / "date.mon"));
  ASSERT_EQ(month_ends.size(), 300u);
  EXPECT_EQ(FourDigitYear(static_cast<float>(month_ends.back())), 20261231);
  EXPECT_EQ(month_ends.front(), 20131);  // 31 January 2002, leading zero dropped
  for (size_t i = 0; i < month_ends.size(); ++i) {
    using namespace std::chrono;
    const year_month_day d = Date(FourDigitYear(static_cast<float>(month_ends[i])));
    EXPECT_EQ(d, year_month_day{d.year() / d.month() / last}) << month_ends[i];
    if (i > 0) {
      const year_month_day prev = Date(FourDigitYear(static_cast<float>(month_ends[i - 1])));
      const year_month next = year_month{prev.year(), prev.month()} + months{1};
      EXPECT_EQ((year_month{d.year(), d.month()}), next) << month_ends[i];
    }
  }
}

TEST_F(SampleMarketTest, ReferenceIndexHasEveryBarOfEveryPeriod) {
  EXPECT_EQ(CodeOf("reference-index"), 1001);
  for (int period : {formats::kDaily, formats::kWeekly, formats::kMonthly}) {
    const PriceSeries s = Load(period, 1001);
    EXPECT_EQ(s.first_bar(), 1) << period;
    EXPECT_EQ(s.last_bar(), 300) << period;
    for (const RawBar& b : Raw(period, 1001)) {
      ASSERT_GT(b.open, 0) << period;
      ASSERT_LE(b.low, std::min(b.open, b.close));
      ASSERT_GE(b.high, std::max(b.open, b.close));
    }
  }
}

TEST_F(SampleMarketTest, SplitsLieOnTheirBarsInEveryPeriod) {
  const auto splits = Cases("split");
  ASSERT_EQ(splits.size(), 6u);
  std::set<int16_t> percentages;
  for (const auto& c : splits) {
    const int code = std::stoi(c[0]);
    const int16_t pct = static_cast<int16_t>(After(c, "pct"));
    percentages.insert(pct);
    const int bars[] = {After(c, "daily-bar"), After(c, "weekly-bar"), After(c, "monthly-bar")};
    const int periods[] = {formats::kDaily, formats::kWeekly, formats::kMonthly};
    for (int i = 0; i < 3; ++i) {
      PriceSeries s = Load(periods[i], code);
      EXPECT_EQ(s.SplitPct[bars[i]], pct) << code << " period " << periods[i];
    }
    // Raw prices before the split are in the old shares: the adjusted series has no jump there.
    PriceSeries daily = Load(formats::kDaily, code);
    AdjustForSplits(daily);
    const int bar = bars[0];
    const double factor = 1.0 + pct / 100.0;
    const double raw_step = daily.Close[bar] / daily.Close[bar - 1];
    const double adjusted_step = daily.AdjClose[bar] / daily.AdjClose[bar - 1];
    EXPECT_NEAR(raw_step * factor, adjusted_step, 1e-6 * adjusted_step) << code;
    EXPECT_LT(std::fabs(adjusted_step - 1.0), 0.35) << code;
  }
  EXPECT_EQ(percentages, (std::set<int16_t>{-50, 10, 100, 200}));
}

TEST_F(SampleMarketTest, SuspendedBarsAreZeroRecordsThatTheLoaderFills) {
  const auto cases = Cases("suspended");
  ASSERT_EQ(cases.size(), 2u);
  bool empty_week_seen = false;
  for (const auto& c : cases) {
    const int code = std::stoi(c[0]);
    const auto [first, last] = BarRange(c[2]);
    const auto raw = Raw(formats::kDaily, code);
    const PriceSeries s = Load(formats::kDaily, code);
    for (int k = first; k <= last; ++k) {
      EXPECT_EQ(raw[k - 1].open, 0.0f);
      EXPECT_EQ(raw[k - 1].volume, 0.0);
      EXPECT_EQ(s.Open[k], s.Open[first - 1]) << code << " bar " << k;
      EXPECT_EQ(s.Close[k], s.Close[first - 1]);
      EXPECT_EQ(s.Volume[k], 1.0);
    }
    EXPECT_NE(raw[last].open, 0.0f);
    EXPECT_EQ(s.last_bar(), 300);
    // Weeks wholly inside the suspension are zero records in the weekly file too.
    const auto weekly = Raw(formats::kWeekly, code);
    for (size_t i = 4; i < c.size() && c[i] != "none"; ++i) {
      EXPECT_EQ(weekly[std::stoi(c[i]) - 1].open, 0.0f) << code;
      empty_week_seen = true;
    }
  }
  EXPECT_TRUE(empty_week_seen);
}

TEST_F(SampleMarketTest, ZeroVolumesLoadAsOne) {
  const auto cases = Cases("zero-volume");
  ASSERT_EQ(cases.size(), 1u);
  const int code = std::stoi(cases[0][0]);
  const auto raw = Raw(formats::kDaily, code);
  const PriceSeries s = Load(formats::kDaily, code);
  for (size_t i = 2; i < cases[0].size(); ++i) {
    const int bar = std::stoi(cases[0][i]);
    EXPECT_EQ(raw[bar - 1].volume, 0.0) << bar;
    EXPECT_NE(raw[bar - 1].open, 0.0f) << bar;
    EXPECT_EQ(s.Volume[bar], 1.0) << bar;
  }
}

TEST_F(SampleMarketTest, LateListingAndDelistingShowInEveryPeriod) {
  const auto late = Cases("late-listing");
  ASSERT_EQ(late.size(), 1u);
  const int late_code = std::stoi(late[0][0]);
  EXPECT_EQ(Load(formats::kDaily, late_code).first_bar(), 241);
  EXPECT_EQ(Load(formats::kWeekly, late_code).first_bar(), After(late[0], "first-weekly-bar"));
  EXPECT_EQ(Load(formats::kMonthly, late_code).first_bar(), After(late[0], "first-monthly-bar"));
  const auto raw = Raw(formats::kDaily, late_code);
  for (int k = 1; k < 241; ++k) ASSERT_EQ(raw[k - 1].close, 0.0f) << k;
  EXPECT_EQ(Load(formats::kDaily, late_code).last_bar(), 300);

  const auto gone = Cases("delisted");
  ASSERT_EQ(gone.size(), 1u);
  const int gone_code = std::stoi(gone[0][0]);
  EXPECT_EQ(Load(formats::kDaily, gone_code).last_bar(), 270);
  EXPECT_EQ(Load(formats::kWeekly, gone_code).last_bar(), After(gone[0], "last-weekly-bar"));
  EXPECT_EQ(Load(formats::kMonthly, gone_code).last_bar(), After(gone[0], "last-monthly-bar"));
  EXPECT_LT(After(gone[0], "last-weekly-bar"), 300);
  EXPECT_EQ(Load(formats::kDaily, gone_code).first_bar(), 1);
}

TEST_F(SampleMarketTest, MissingWeeklyFileReadsAsZeros) {
  const int code = CodeOf("no-weekly-file");
  DataDir dir(Data());
  EXPECT_FALSE(dir.Find(SeriesFilePath(formats::kWeekly, static_cast<float>(code))).has_value());
  EXPECT_TRUE(dir.Find(SeriesFilePath(formats::kDaily, static_cast<float>(code))).has_value());
  const PriceSeries weekly = Load(formats::kWeekly, code);
  EXPECT_EQ(weekly.first_bar(), 301);
  EXPECT_EQ(weekly.Close[300], 0.0f);
}

TEST_F(SampleMarketTest, FractionalVolumesRoundThroughTheirText) {
  const auto cases = Cases("fractional-volume");
  ASSERT_EQ(cases.size(), 1u);
  const int code = std::stoi(cases[0][0]);
  // Raw fractions .25 .75 .05 .15 .45 .55 .5 .3 .96 .04 on bars 291 to 300, loaded to one decimal
  // with halves away from zero.
  const char* loaded_tenths[] = {".3", ".8", ".1", ".2", ".5", ".6", ".5", ".3", "+1", ".0"};
  const auto raw = Raw(formats::kDaily, code);
  const PriceSeries s = Load(formats::kDaily, code);
  for (int k = 0; k < 10; ++k) {
    const int bar = 291 + k;
    const double whole = std::floor(raw[bar - 1].volume);
    EXPECT_NE(raw[bar - 1].volume, whole) << bar;
    const std::string tenths = loaded_tenths[k];
    const double expected = tenths == "+1" ? whole + 1 : *ParseDouble(FormatDouble(whole) + tenths);
    EXPECT_EQ(s.Volume[bar], expected) << bar << " raw " << FormatDouble(raw[bar - 1].volume);
  }
}

TEST_F(SampleMarketTest, FineTickPricesHaveTenths) {
  const int code = CodeOf("fine-tick");
  bool tenths = false;
  for (const RawBar& b : Raw(formats::kDaily, code)) {
    if (b.close < 1000) {
      const double scaled = static_cast<double>(b.close) * 10;
      EXPECT_NEAR(scaled, std::round(scaled), 1e-3);
      tenths = tenths || b.close != std::round(b.close);
    }
  }
  EXPECT_TRUE(tenths);
}

// Weekly and monthly bars come from the same days as the daily bars: open of the first traded day,
// highest high, lowest low, close of the last traded day, summed volume.
TEST_F(SampleMarketTest, WeeklyAndMonthlyBarsAggregateTheDailyBars) {
  const TradingCalendar cal = Calendar();
  std::vector<int> months = ReadCodes(ReadFile(Data() / "date.mon"));
  std::set<int> split_codes;
  for (const auto& c : Cases("split")) split_codes.insert(std::stoi(c[0]));
  std::vector<int> codes;
  for (int code = 1001; code <= 9997; ++code) {
    if (!split_codes.count(code) &&
        std::filesystem::exists(Data() /
                                SeriesFilePath(formats::kWeekly, static_cast<float>(code)))) {
      codes.push_back(code);
    }
  }
  ASSERT_GT(codes.size(), static_cast<size_t>(kSmall.stocks / 2));
  for (int code : codes) {
    const auto daily = Raw(formats::kDaily, code);
    struct Check {
      std::vector<RawBar> bars;
      std::vector<int> dates;  // YYYYMMDD of bars 1..300
    } periods[] = {{Raw(formats::kWeekly, code), {}}, {Raw(formats::kMonthly, code), {}}};
    for (int k = 1; k <= 300; ++k) periods[0].dates.push_back(cal.weekly[k]);
    for (int m : months) periods[1].dates.push_back(FourDigitYear(static_cast<float>(m)));
    for (auto& p : periods) {
      ASSERT_EQ(p.bars.size(), 300u);
      // The bars whose days all lie in the daily calendar.
      for (int b = 300; b >= 2 && p.dates[b - 2] >= cal.yyyymmdd[1]; --b) {
        RawBar want{0, 0, 0, 0, 0, 0};
        bool any = false;
        for (int k = 1; k <= 300; ++k) {
          if (cal.yyyymmdd[k] <= p.dates[b - 2] || cal.yyyymmdd[k] >= p.dates[b - 1] + 1) continue;
          const RawBar& d = daily[k - 1];
          if (d.open == 0) continue;
          if (!any) want = d;
          want.high = std::max(want.high, d.high);
          want.low = std::min(want.low, d.low);
          want.close = d.close;
          if (any) want.volume += d.volume;
          any = true;
        }
        const RawBar& got = p.bars[b - 1];
        ASSERT_EQ(got.open, want.open) << code << " bar " << b;
        ASSERT_EQ(got.high, want.high) << code << " bar " << b;
        ASSERT_EQ(got.low, want.low) << code << " bar " << b;
        ASSERT_EQ(got.close, want.close) << code << " bar " << b;
        ASSERT_EQ(got.volume, want.volume) << code << " bar " << b;
      }
    }
  }
}

TEST_F(SampleMarketTest, IndexFilesHoldWholeNamesInTheirSlots) {
  int stocks = 0, below_1301 = 0, empty = 0;
  for (int digit = 1; digit <= 9; ++digit) {
    const std::string bytes = ReadFile(Data() / ("INDEX" + std::to_string(digit)));
    ASSERT_EQ(bytes.size(), 1000 * formats::kStockEntrySize) << digit;
    for (int r = 1; r <= 1000; ++r) {
      const char* record = bytes.data() + (r - 1) * formats::kStockEntrySize;
      float code;
      std::memcpy(&code, record + formats::kStockEntryCode, 4);
      const std::string name(record + formats::kStockEntryName, formats::kStockNameSize);
      if (code == 0) {
        ++empty;
        continue;
      }
      ASSERT_EQ(code, static_cast<float>(digit * 1000 + r));
      (code < 1301 ? below_1301 : stocks)++;
      // Decodes without a broken character and encodes back to the same bytes: no double-byte
      // character was cut.
      const std::string decoded = DecodeCp932(name);
      EXPECT_EQ(decoded.find("\xEF\xBF\xBD"), std::string::npos) << code;
      auto encoded = EncodeCp932(decoded);
      ASSERT_TRUE(encoded.ok()) << code;
      EXPECT_EQ(*encoded, name) << code;
      EXPECT_NE(name[0], ' ') << code;
      const int code_int = static_cast<int>(code);
      EXPECT_TRUE(std::filesystem::exists(Data() / SeriesFilePath(formats::kDaily, code)))
          << code_int;
      EXPECT_TRUE(std::filesystem::exists(Data() / SeriesFilePath(formats::kMonthly, code)))
          << code_int;
    }
  }
  EXPECT_EQ(stocks, kSmall.stocks);
  EXPECT_EQ(below_1301, summary_->indices);
  EXPECT_GT(empty, 0);
  EXPECT_EQ(DecodeCp932(std::string(ReadFile(Data() / "INDEX1").substr(4, 16))),
            "日経平均        ");
}

TEST_F(SampleMarketTest, CodeAtAThousandBoundaryLiesInTheFolderBelow) {
  const int code = CodeOf("boundary-code");
  ASSERT_EQ(code % 1000, 0);
  const std::string digit = std::to_string(code / 1000 - 1);
  EXPECT_TRUE(std::filesystem::exists(Data() / ("d/" + digit + "/d" + std::to_string(code))));
  const std::string index = ReadFile(Data() / ("INDEX" + digit));
  ASSERT_EQ(index.size(), 1000 * formats::kStockEntrySize);
  float slot_code;
  std::memcpy(&slot_code, index.data() + 999 * formats::kStockEntrySize, 4);
  EXPECT_EQ(slot_code, static_cast<float>(code));
  EXPECT_EQ(Load(formats::kDaily, code).last_bar(), 300);
}

TEST_F(SampleMarketTest, CodeTablesListIndexStocksAndTheEmptySlot) {
  std::set<int> listed;
  for (int digit = 1; digit <= 9; ++digit) {
    const std::string bytes = ReadFile(Data() / ("INDEX" + std::to_string(digit)));
    for (size_t at = 0; at < bytes.size(); at += formats::kStockEntrySize) {
      float code;
      std::memcpy(&code, bytes.data() + at, 4);
      if (code >= 1301) listed.insert(static_cast<int>(code));
    }
  }
  std::set<int> empty_slots;
  for (const auto& c : Cases("empty-slot")) empty_slots.insert(std::stoi(c[0]));
  ASSERT_EQ(empty_slots.size(), 2u);
  for (int code : empty_slots) EXPECT_FALSE(listed.count(code)) << code;

  std::map<std::string, std::vector<int>> tables;
  for (const char* name :
       {"T0Code.Tbl", "T1Code.Tbl", "T2Code.Tbl", "T3Code.Tbl", "O0Code.Tbl", "O2Code.Tbl",
        "M0Code.Tbl", "TENCode.Tbl", "225Code.Tbl", "300Code.Tbl", "SHNCode.Tbl", "KARAURI.Tbl"}) {
    const std::string text = ReadFile(Data() / name);
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name;
    tables[name] = ReadCodes(text);
    for (int code : tables[name]) {
      EXPECT_TRUE(listed.count(code) || empty_slots.count(code)) << name << " " << code;
    }
  }
  const std::set<int> tokyo(tables["T0Code.Tbl"].begin(), tables["T0Code.Tbl"].end());
  size_t sections = 0;
  for (const char* name : {"T1Code.Tbl", "T2Code.Tbl", "T3Code.Tbl"}) {
    for (int code : tables[name]) EXPECT_TRUE(tokyo.count(code) || empty_slots.count(code)) << code;
    sections += tables[name].size();
  }
  EXPECT_EQ(sections, tokyo.size() + 1);  // the empty slot of T1Code.Tbl
  const std::set<int> prime(tables["T1Code.Tbl"].begin(), tables["T1Code.Tbl"].end());
  for (int code : tables["225Code.Tbl"]) EXPECT_TRUE(prime.count(code)) << code;
  EXPECT_TRUE(prime.count(std::stoi(Cases("empty-slot")[0][0])));  // the first one is listed there
}

TEST_F(SampleMarketTest, MyFundFilesKeepRecordsAt40kMinus1) {
  auto first = ReadMyFundFile(workdir_->path() / "INPTMP1");
  ASSERT_TRUE(first.ok());
  EXPECT_TRUE(first->found);
  EXPECT_NE(first->codes[0], 0.0f);
  EXPECT_EQ(first->codes[3], 0.0f);  // record 4 is empty
  const std::vector<float> codes(first->codes.begin(), first->codes.begin() + 13);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 1001.0f), codes.end());
  EXPECT_EQ(first->codes[13], 0.0f);

  const std::string third = ReadFile(workdir_->path() / "INPTMP3");
  EXPECT_EQ(third.size(), 40u * 1000 + 39);
  auto all = ReadMyFundFile(workdir_->path() / "INPTMP3");
  ASSERT_TRUE(all.ok());
  for (float code : all->codes) ASSERT_GE(code, 1301.0f);
}

TEST(SampleMarket, SameSeedGivesTheSameBytes) {
  TempDir a, b, c;
  ASSERT_TRUE(WriteSampleMarket(a.path(), kSmall).ok());
  ASSERT_TRUE(WriteSampleMarket(b.path(), kSmall).ok());
  ASSERT_TRUE(WriteSampleMarket(c.path(), {kSmall.stocks, kSmall.seed + 1}).ok());
  const std::string files = ListFiles(a.path());
  ASSERT_EQ(files, ListFiles(b.path()));
  std::istringstream names(files);
  int compared = 0;
  for (std::string name; std::getline(names, name); ++compared) {
    ASSERT_EQ(ReadFile(a / name), ReadFile(b / name)) << name;
  }
  EXPECT_GT(compared, 200);
  EXPECT_NE(ReadFile(a / "data/d/1/d1001"), ReadFile(c / "data/d/1/d1001"));
  EXPECT_NE(ReadFile(a / "data/INDEX5"), ReadFile(c / "data/INDEX5"));
}

TEST(SampleMarket, RefusesToWriteOverOtherData) {
  for (const char* file : {"data/INDEX1", "driver", "INPTMP2", "sample-manifest.txt"}) {
    TempDir dir;
    WriteFile(dir / file, "mine");
    auto written = WriteSampleMarket(dir.path(), kSmall);
    ASSERT_FALSE(written.ok()) << file;
    EXPECT_NE(written.status().message().find(dir.path().string()), std::string::npos)
        << written.status().message();
    EXPECT_EQ(ListFiles(dir.path()), std::string(file) + "\n") << file;
    EXPECT_EQ(ReadFile(dir / file), "mine");
  }
}

TEST(SampleMarket, WritesOverAnEarlierSampleAndIntoAnEmptyDataFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "data");
  auto first = WriteSampleMarket(dir.path(), kSmall);
  ASSERT_TRUE(first.ok()) << first.status().message();
  EXPECT_FALSE(first->replaced_previous);
  const std::string files = ListFiles(dir.path());
  WriteFile(dir / "data/KENKUBUN.TBL", "left by a run");
  auto second = WriteSampleMarket(dir.path(), kSmall);
  ASSERT_TRUE(second.ok()) << second.status().message();
  EXPECT_TRUE(second->replaced_previous);
  EXPECT_EQ(ListFiles(dir.path()), files);
}

TEST(SampleMarket, RejectsAStockCountOutOfRange) {
  TempDir dir;
  for (int stocks : {kSampleMinStocks - 1, kSampleMaxStocks + 1}) {
    auto written = WriteSampleMarket(dir.path(), {stocks, 1});
    EXPECT_FALSE(written.ok()) << stocks;
  }
  EXPECT_EQ(ListFiles(dir.path()), "");
}

}  // namespace
}  // namespace korvane
