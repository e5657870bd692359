#include "data/trading_calendar.h"

#include <gtest/gtest.h>

#include "data/formats.h"
#include "tests/support/series_file.h"
#include "tests/support/temp_dir.h"

namespace korvane {
namespace {

using testing::TempDir;
using testing::WriteFile;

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
  EXPECT_EQ(ListDateText(51230), "05/12/30");
  EXPECT_EQ(ListDateText(991231), "99/12/31");
  EXPECT_EQ(ListDateText(0), "00/00/00");
  EXPECT_EQ(ListDateText(241227), "24/12/27");
  EXPECT_EQ(ListDateText(1231), "00/12/31");
}

std::string DateLines(int first, int count, const std::string& separator = "\r\n") {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(first + i) + separator;
  return text;
}

class LoadTradingCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "date.day", DateLines(240101, 300));
    WriteFile(dir_ / "DATE.WEK", DateLines(240106, 300, ","));
    std::vector<testing::BarRecord> bars(280, testing::BarRecord{10, 11, 9, 10, 100, 0});
    WriteFile(dir_ / "d/1/d1001", testing::EncodeSeriesFile(bars));
  }
  StatusOr<CalendarLoad> Load(int period = formats::kDaily) {
    DataDir data(dir_.path());
    return LoadTradingCalendar(data, period, series_);
  }
  TempDir dir_;
  PriceSeries series_;
};

TEST_F(LoadTradingCalendarTest, ReadsBothCalendarsAndSelectsTheReferenceLastBar) {
  auto load = Load();
  ASSERT_TRUE(load.ok()) << load.status().message();
  EXPECT_EQ(series_.LastBar, 280.0f);
  EXPECT_EQ(load->selected_position, 279);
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
  ASSERT_TRUE(load.ok());
  EXPECT_EQ(load->selected_position, -1);
}

TEST_F(LoadTradingCalendarTest, WeeklyPeriodReadsTheWeeklyCalendarTwice) {
  auto load = Load(formats::kWeekly);
  ASSERT_TRUE(load.ok()) << load.status().message();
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
      // A date that overflowed the year-start search of a run (found by fuzzing).
      {"date.day", DateLines(240101, 3) + "-1e10\r\n" + DateLines(240104, 297),
       "line 4: -10000000000 is not a date of the years 1900 to 2199"},
      {"DATE.WEK", DateLines(240106, 299, ",") + "3000000", "is not a date of the years"},
  };
  for (const auto& c : cases) {
    SetUp();
    if (c.contents.empty()) {
      std::filesystem::remove(dir_ / c.file);
    } else {
      WriteFile(dir_ / c.file, c.contents);
    }
    auto load = Load();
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
      {"-1000000", true},   // 19000000
      {"-1000001", false},  // 18999999
      {"2999999", true},    // 21999999
      {"3000000", false},   // 22000000
      {"800000", true},     // 20800000
      {"-3e9", false},      // beyond every 32-bit date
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

}  // namespace
}  // namespace korvane
