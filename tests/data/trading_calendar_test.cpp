/*
 * Tests the trading calendar. This covers the two-digit-year rule, list date text, loading the
 * daily and weekly calendar files together with the reference series d/1/d1001, and parsing of
 * calendar files and typed dates. It also covers finding a week for a day and a daily bar for a
 * date. The fixture writes 300 daily dates on CRLF lines, 300 weekly dates separated by commas,
 * and a 280-bar reference series. Load builds a DataDir per call and fills series_ as a side
 * effect, and the reference series' last bar decides selected_position.
 */
#include "data/trading_calendar.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "data/formats.h"
#include "tests/support/series_file.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::TempDir;
using testing::WriteFile;

// The value is widened by adding 19000000 when it is above 800000 and 20000000 otherwise. So
// 800001 gives 19800001, while 800000 gives 20800000.
TEST(FourDigitYear, CenturyRuleIsExact) {
  const struct {
    float yymmdd;
    int32_t yyyymmdd;
  } cases[] = {
      {0, 20000000},      {991231, 19991231}, {800101, 19800101},
      {800000, 20800000}, {10104, 20010104},  {231231, 20231231},
      {51230, 20051230},  {791231, 20791231}, {800001, 19800001},
  };
  for (const auto& c : cases) EXPECT_EQ(FourDigitYear(c.yymmdd), c.yyyymmdd) << c.yymmdd;
}

TEST(ListDateText, SixDigitsWithSlashes) {
  // The value is zero-padded to six digits before the slashes go in, so 1231 gives "00/12/31".
  EXPECT_EQ(ListDateText(51230), "05/12/30");
  EXPECT_EQ(ListDateText(991231), "99/12/31");
  EXPECT_EQ(ListDateText(0), "00/00/00");
  EXPECT_EQ(ListDateText(241227), "24/12/27");
  EXPECT_EQ(ListDateText(1231), "00/12/31");
}

std::string DateLines(int first, int count, const std::string& separator = "\r\n") {
  // Consecutive integers, not real dates: from 240101, 300 lines run up to 240400, which the
  // loader takes as plain numbers.
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(first + i) + separator;
  return text;
}

class LoadTradingCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "date.day", DateLines(240101, 300));
    WriteFile(dir_ / "DATE.WEK", DateLines(240106, 300, ","));
    // 280 equal bars make LastBar 280 for the reference code 1001.
    std::vector<testing::BarRecord> bars(280, testing::BarRecord{10, 11, 9, 10, 100, 0});
    WriteFile(dir_ / "d/1/d1001", testing::EncodeSeriesFile(bars));
  }
  StatusOr<CalendarLoad> Load(int period = formats::kDaily) {
    DataDir data(dir_.path());
    // A fresh DataDir on each call means files rewritten between calls are read anew.
    return LoadTradingCalendar(data, period, series_);
  }
  TempDir dir_;
  PriceSeries series_;
};

TEST_F(LoadTradingCalendarTest, ReadsBothCalendarsAndSelectsTheReferenceLastBar) {
  auto load = Load();
  ASSERT_TRUE(load.ok()) << load.status().message();
  EXPECT_EQ(series_.LastBar, 280.0f);
  // selected_position is LastBar minus one: 280 bars select position 279.
  EXPECT_EQ(load->selected_position, 279);
  // The calendar arrays start at index 1 and leave slot 0 as 0. yymmdd keeps the file's values,
  // and yyyymmdd[300] is 240400 widened to 20240400. list_texts, in contrast, starts at index 0.
  EXPECT_EQ(load->calendar.yymmdd[1], 240101.0f);
  EXPECT_EQ(load->calendar.yyyymmdd[300], 20240400);
  EXPECT_EQ(load->calendar.weekly[1], 20240106);
  EXPECT_EQ(load->calendar.yyyymmdd[0], 0);
  ASSERT_EQ(load->list_texts.size(), 300u);
  EXPECT_EQ(load->list_texts[0], "24/01/01");
}

TEST_F(LoadTradingCalendarTest, MissingReferenceSeriesSelectsNothing) {
  std::filesystem::remove(dir_ / "d/1/d1001");
  auto load = Load();
  // A missing reference series is no error; it only leaves nothing selected (-1).
  ASSERT_TRUE(load.ok());
  EXPECT_EQ(load->selected_position, -1);
}

TEST_F(LoadTradingCalendarTest, DatesOfTheYears1900To2199AndEmptySlotsAreRead) {
  // 800001 is 1980, 2991231 the last day of 2199 (above 800000: the 1900s rule), -999899 the first
  // day of 1900 (2000s rule); 0 an empty slot.
  WriteFile(dir_ / "date.day", "0,800001,2991231,-999899\r\n" + DateLines(240105, 296));
  auto load = Load();
  ASSERT_TRUE(load.ok()) << load.status().message();
  EXPECT_EQ(load->calendar.yyyymmdd[1], 20000000);
  EXPECT_EQ(load->calendar.yyyymmdd[2], 19800001);
  EXPECT_EQ(load->calendar.yyyymmdd[3], 21991231);
  EXPECT_EQ(load->calendar.yyyymmdd[4], 19000101);
}

// A reference series that is there but cannot be read would select a wrong date: the load fails
// naming it. Nothing waits on a FIFO.
TEST_F(LoadTradingCalendarTest, UnreadableReferenceSeriesFails) {
  // A directory and a FIFO each replace the series file. Both must fail with the same "not a
  // regular file" message naming the path.
  const std::function<void(const std::filesystem::path&)> plants[] = {
      [](const auto& file) { std::filesystem::create_directory(file); },
      [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
  };
  for (const auto& plant : plants) {
    std::filesystem::remove(dir_ / "d/1/d1001");
    plant(dir_ / "d/1/d1001");
    auto load = Load();
    ASSERT_FALSE(load.ok());
    EXPECT_EQ(load.status().message(), "the series of the reference index 1001 cannot be read: \"" +
                                           (dir_ / "d/1/d1001").string() +
                                           "\" is not a regular file");
  }
  std::filesystem::remove(dir_ / "d/1/d1001");
  std::filesystem::remove(dir_ / "d/1");
  // A plain file where the folder d/1 should be makes the lookup fail at the folder, and the
  // message carries the system's error text.
  WriteFile(dir_ / "d/1", "a file where the folder belongs");
  auto load = Load();
  ASSERT_FALSE(load.ok());
  EXPECT_NE(load.status().message().find("folder \"" + (dir_ / "d/1").string() +
                                         "\" cannot be read (Not a directory)"),
            std::string::npos)
      << load.status().message();
}

// The reference series decides the screening date: one cut inside a bar fails naming it; one cut
// at a bar, or emptied, loads with a warning naming it; a whole one loads without a word.
TEST_F(LoadTradingCalendarTest, CutReferenceSeriesFailsInsideABarAndIsWarnedAboutAtABar) {
  // 300 bars encode to 7800 bytes, 26 per bar. Cutting 13 leaves 7787, which is inside a bar;
  // cutting 26 leaves 299 whole bars.
  const std::string whole = testing::EncodeSeriesFile(
      std::vector<testing::BarRecord>(300, testing::BarRecord{10, 11, 9, 10, 100, 0}));
  const std::filesystem::path file = dir_ / "d/1/d1001";
  const struct {
    size_t size;
    bool fails;
    const char* says;  // in the failure or the warning; nothing: no warning
  } cases[] = {
      {whole.size(), false, nullptr},
      {whole.size() - 13, true, "ends inside a bar (7787 bytes"},
      {1, true, "ends inside a bar (1 bytes"},
      {whole.size() - 26, false, "holds 299 of 300 bars"},
      {0, false, "holds 0 of 300 bars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    WriteFile(file, whole.substr(0, c.size));
    DataDir data(dir_.path());
    // Starting from "not set" proves that a whole series sets the warning to empty rather than
    // leaving it alone.
    std::string warning = "not set";
    const Status status = LoadReferenceSeries(data, formats::kDaily, series_, &warning);
    EXPECT_EQ(!status.ok(), c.fails) << status.message();
    // Failing cases are checked in the status message, the others in the warning; either text must
    // also name the file.
    const std::string& said = c.fails ? status.message() : warning;
    if (c.says) {
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
      EXPECT_NE(said.find(file.string()), std::string::npos) << said;
    } else {
      EXPECT_EQ(said, "");
    }
  }
}

TEST_F(LoadTradingCalendarTest, CalendarThatIsNotARegularFileOrTooLargeIsRefused) {
  std::filesystem::remove(dir_ / "date.day");
  // A link to an endless device must be refused by its type, not read.
  std::filesystem::create_symlink("/dev/zero", dir_ / "date.day");
  auto load = Load();
  ASSERT_FALSE(load.ok());
  EXPECT_EQ(load.status().message(),
            "calendar file \"" + (dir_ / "date.day").string() + "\" is not a regular file");
  std::filesystem::remove(dir_ / "date.day");
  // kMaxCalendarFileSize spaces after the dates push the file over the limit, which the message
  // gives as 4 MiB.
  WriteFile(dir_ / "date.day",
            DateLines(240101, 300) + std::string(formats::kMaxCalendarFileSize, ' '));
  load = Load();
  ASSERT_FALSE(load.ok());
  EXPECT_NE(load.status().message().find("date.day\" is larger than 4 MiB"), std::string::npos)
      << load.status().message();
}

TEST_F(LoadTradingCalendarTest, WeeklyPeriodReadsTheWeeklyCalendarTwice) {
  auto load = Load(formats::kWeekly);
  ASSERT_TRUE(load.ok()) << load.status().message();
  // For the weekly period the weekly file also fills yyyymmdd, so both arrays hold the same dates.
  EXPECT_EQ(load->calendar.yyyymmdd[5], load->calendar.weekly[5]);
}

TEST_F(LoadTradingCalendarTest, BrokenCalendarFilesAreTypedErrorsNamingTheFile) {
  const struct {
    const char* file;
    std::string contents;  // empty: remove the file
    const char* message_part;
  } cases[] = {
      {"date.day", "", "date.day\" not found"},
      {"date.day", DateLines(240101, 299), "holds 299 dates"},
      {"date.day", DateLines(240101, 10) + "24o111\r\n" + DateLines(240112, 300),
       "line 11: \"24o111\" is not a number"},
      {"DATE.WEK", "", "DATE.WEK\" not found"},
      {"DATE.WEK", "\"\"", "is not a number"},
      // What the file holds is shown decoded, control characters as escapes.
      {"date.day", DateLines(240101, 10) + "\x82\x51\x1b[0m\r\n" + DateLines(240112, 300),
       "line 11: \"２\\x1B[0m\" is not a number"},
      // Dates outside the years 1900 to 2199 are refused: the date arithmetic of a run would
      // overflow on them.
      {"date.day", DateLines(240101, 4) + "-2100000000\r\n" + DateLines(240106, 300),
       "date.day\", line 5: \"-2100000000\" is not a date of the years 1900 to 2199 (YYMMDD)"},
      {"date.day", DateLines(240101, 299) + "3000000\r\n", "line 300: \"3000000\" is not a date"},
      {"DATE.WEK", "-1000000," + DateLines(240106, 299, ","), "line 1: \"-1000000\" is not a date"},
      {"DATE.WEK", "1e30," + DateLines(240106, 299, ","), "line 1: \"1e30\" is not a date"},
      {"date.day", DateLines(240101, 3) + "-1e10\r\n" + DateLines(240104, 297),
       "line 4: \"-1e10\" is not a date of the years 1900 to 2199"},
  };
  for (const auto& c : cases) {
    // SetUp rewrites both calendar files and the series before each case, so one case's broken
    // file does not carry into the next.
    SetUp();
    if (c.contents.empty()) {
      std::filesystem::remove(dir_ / c.file);
    } else {
      WriteFile(dir_ / c.file, c.contents);
    }
    auto load = Load();
    // Every case must fail, and its message must contain the fragment, which names the file and,
    // where parsing failed, the line.
    ASSERT_FALSE(load.ok()) << c.message_part;
    EXPECT_NE(load.status().message().find(c.message_part), std::string::npos)
        << load.status().message();
  }
}

TEST(ParseCalendarFile, DatesOfTheYears1900To2199Only) {
  const struct {
    std::string last_date;
    bool accepted;
  } cases[] = {
      {"-999899", true},   // 19000101
      {"-999900", false},  // 19000100
      {"2991231", true},   // 21991231 (above 800000: the 1900s)
      {"2991232", false},  // 21991232
      {"800000", true},    // 20800000
      {"-3e9", false},     // beyond every 32-bit date
      {"1e38", false},
  };
  for (const auto& c : cases) {
    const auto dates = ParseCalendarFile(DateLines(240101, 299) + c.last_date, "date.day");
    EXPECT_EQ(dates.ok(), c.accepted) << c.last_date;
    if (!dates.ok()) {
      EXPECT_NE(dates.status().message().find("\"date.day\", line 300: "), std::string::npos)
          << dates.status().message();
    }
  }
}

TEST(FindWeekIndex, FirstStrictlyLaterWeek) {
  TradingCalendar calendar;
  // Weeks are 10 apart: week 1 is 20240010, week 2 20240020, and so on.
  for (int k = 1; k <= 300; ++k) calendar.weekly[k] = 20240000 + 10 * k;
  calendar.yyyymmdd[1] = 20240015;  // between weeks 1 and 2
  calendar.yyyymmdd[2] = 20240020;  // equal to week 2: the next later one
  calendar.yyyymmdd[3] = 20249999;  // after every week
  calendar.yyyymmdd[4] = 20240001;  // before every week
  const struct {
    int16_t day;
    int16_t week;
  } cases[] = {{1, 2}, {2, 3}, {3, -7}, {4, 1}, {0, 1}, {301, -7}, {-1, -7}};
  for (const auto& c : cases) {
    int16_t week = -7;
    FindWeekIndex(calendar, c.day, week);
    EXPECT_EQ(week, c.week) << c.day;
  }
}

// The accepted forms are eight digits, a four-digit year with dashes or slashes, and a two-digit
// year with slashes. Surrounding spaces are trimmed and one-digit months or days are allowed.
// Mixed separators, a leading sign, other separators, trailing text and impossible days such as
// 20230229 are refused.
TEST(ParseDateText, TheFourFormsAndTheCenturyOfTwoDigitYears) {
  const struct {
    const char* text;
    int32_t date;  // 0: refused
  } cases[] = {
      {"20261211", 20261211},
      {"2026-12-11", 20261211},
      {"2026/12/11", 20261211},
      {"26/12/11", 20261211},
      {" 26/12/11 ", 20261211},
      {"2026-1-5", 20260105},
      {"99/12/31", 19991231},
      {"80/01/01", 19800101},
      {"79/12/31", 20791231},
      {"00/01/04", 20000104},
      {"20240229", 20240229},
      {"24-02-29", 20240229},
      {"20230229", 0},
      {"2026/13/01", 0},
      {"2026/12/32", 0},
      {"2026/00/10", 0},
      {"2026-12/11", 0},
      {"2026121", 0},
      {"202612110", 0},
      {"261211", 0},
      {"202/12/11", 0},
      {"2026/123/1", 0},
      {"", 0},
      {"2026/12/", 0},
      {"+2026/12/11", 0},
      {"2026.12.11", 0},
      {"2026/12/11x", 0},
  };
  for (const auto& c : cases) {
    const StatusOr<int32_t> date = ParseDateText(c.text);
    if (c.date == 0) {
      ASSERT_FALSE(date.ok()) << c.text;
      // A refusal must quote the text it refused.
      EXPECT_NE(date.status().message().find(std::string("\"") + c.text + "\""), std::string::npos)
          << date.status().message();
    } else {
      ASSERT_TRUE(date.ok()) << c.text << ": " << date.status().message();
      EXPECT_EQ(*date, c.date) << c.text;
    }
  }
}

TEST(DailyBarOfDate, ListedDateOrTheNearestTradingDays) {
  TradingCalendar calendar;
  // Weekdays from Monday 1 January 2024 on, as the calendar writes them: 5 days a week.
  for (int k = 1; k <= 300; ++k) {
    // Bar k is weekday (k - 1) % 5 of week (k - 1) / 5. So bar 5 is 20240105 and bar 6 is
    // 20240108, with the weekend dates missing.
    const int week = (k - 1) / 5, day = (k - 1) % 5;
    calendar.yyyymmdd[k] = 20240101 + week * 7 + day;  // dates stay comparable; days may overflow
  }
  // A listed date gives its own bar.
  EXPECT_EQ(*DailyBarOfDate(calendar, 20240101), 1);
  EXPECT_EQ(*DailyBarOfDate(calendar, 20240108), 6);
  const struct {
    int32_t date;
    const char* message;
  } cases[] = {
      {20240106,
       "20240106 is not a date of the daily calendar; the nearest are 20240105 (bar 5) "
       "and 20240108 (bar 6)"},
      {20231231, "20231231 is not a date of the daily calendar; the nearest is 20240101 (bar 1)"},
      {20991231, "the nearest is"},
  };
  for (const auto& c : cases) {
    // An unlisted date fails and names the nearest listed dates on both sides with their bars.
    // When the date lies before the first or after the last bar, only one neighbour is named.
    const StatusOr<int> bar = DailyBarOfDate(calendar, c.date);
    ASSERT_FALSE(bar.ok()) << c.date;
    EXPECT_NE(bar.status().message().find(c.message), std::string::npos) << bar.status().message();
  }
}

}  // namespace
}  // namespace korvane
