#include "fetch/jquants_api.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fetch/fetch_plan.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {
namespace {

int Day(int yyyymmdd) { return DaysFromYyyymmdd(yyyymmdd); }

std::vector<ApiRecord> Records(const std::string& data) {
  auto page = ParseApiPage("{\"data\":[" + data + "]}");
  EXPECT_TRUE(page.ok()) << page.status().message();
  return page.ok() ? page->data : std::vector<ApiRecord>{};
}

// The forms real answers take for the same bar all read to the same values.
TEST(JQuantsApiTest, ReadsTheFormsOfADailyBar) {
  const char* forms[] = {
      R"({"Date":"2024-01-10","Code":"13010","O":1870,"H":1890.0,"L":1860,"C":1882.5,)"
      R"("Vo":16400,"Va":30866000,"AdjFactor":0.5,"AdjC":1882.5})",
      R"({"Date":"20240110","Code":"13010","O":"1870","H":"1,890","L":"1860","C":"1882.5",)"
      R"("Vo":"16400","Va":"30866000","AdjFactor":"0.5","UL":"0","MO":null})",
      R"({"Date":"2024-01-10","Code":13010,"Open":1870,"High":1890,"Low":1860,"Close":1882.5,)"
      R"("Volume":16400.0,"TurnoverValue":30866000,"AdjustmentFactor":0.5})",
  };
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    auto bars = ReadDailyBars(Records(form), "q");
    ASSERT_TRUE(bars.ok()) << bars.status().message();
    const DailyBarRecord& b = (*bars)[0];
    EXPECT_EQ(b.day, Day(20240110));
    EXPECT_EQ(b.code, "13010");
    EXPECT_EQ(b.open, 1870.0f);
    EXPECT_EQ(b.high, 1890.0f);
    EXPECT_EQ(b.low, 1860.0f);
    EXPECT_EQ(b.close, 1882.5f);
    EXPECT_EQ(b.volume, 16400.0);
    EXPECT_EQ(b.adjustment_factor, 0.5);
  }
}

// Prices become the float nearest to the decimal text, as the importer reads them from a file
// (not the float nearest to the double nearest to it).
TEST(JQuantsApiTest, PricesAreTheFloatNearestToTheText) {
  // 16777217.000000001 lies just above the midpoint of the floats 16777216 and 16777218; as a
  // double it is the midpoint itself, which would round to even, 16777216.
  auto bars = ReadDailyBars(
      Records(R"({"Date":"2024-01-10","Code":"1301","O":0.1,"H":16777217.000000001,"L":0.1,)"
              R"("C":"123456.789"})"),
      "q");
  ASSERT_TRUE(bars.ok());
  EXPECT_EQ((*bars)[0].open, 0.1f);
  EXPECT_EQ((*bars)[0].high, 16777218.0f);
  EXPECT_EQ((*bars)[0].close, 123456.789f);
}

TEST(JQuantsApiTest, NullEmptyOrDashIsNoValue) {
  auto bars = ReadDailyBars(
      Records(R"({"Date":"2024-01-09","Code":"72030","O":null,"H":"","L":"-","C":null,"Vo":null,)"
              R"("AdjFactor":null},{"Date":"2024-01-09","Code":"7203"})"),
      "q");
  ASSERT_TRUE(bars.ok()) << bars.status().message();
  for (const DailyBarRecord& b : *bars) {
    EXPECT_FALSE(b.open || b.high || b.low || b.close || b.volume);
    EXPECT_EQ(b.adjustment_factor, 1.0);
  }
}

TEST(JQuantsApiTest, ARecordThatCannotBeReadNamesItsPlaceAndField) {
  const struct {
    const char* records;
    const char* problem;
  } cases[] = {
      {R"({"Code":"1301"})", "record 1: the field Date is missing"},
      {R"({"Date":"2024-01-09","Code":"1","C":1},{"Date":"2024-13-01","Code":"1"})",
       "record 2: the field Date \"2024-13-01\" is not a date"},
      {R"({"Date":"2024-01-09"})", "the field Code is missing"},
      {R"({"Date":"2024-01-09","Code":"1301","C":"abc"})", "the field C \"abc\" is not a number"},
      {R"({"Date":"2024-01-09","Code":"1301","Vo":true})", "the field Vo is neither"},
      {R"({"Date":"2024-01-09","Code":"1301","O":[1]})", "the field O is neither"},
      {R"({"Date":"2024-01-09","Code":"1301","H":"1e999"})", "is not a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.records);
    auto bars = ReadDailyBars(Records(c.records), "\"/equities/bars/daily?date=2024-01-09\"");
    ASSERT_FALSE(bars.ok());
    EXPECT_NE(bars.status().message().find(c.problem), std::string::npos)
        << bars.status().message();
    EXPECT_TRUE(bars.status().message().starts_with("\"/equities/bars/daily?date=2024-01-09\""));
  }
}

TEST(JQuantsApiTest, ReadsTheMasterCalendarAndTopix) {
  auto master = ReadListedIssues(
      Records(R"({"Date":"2024-01-12","Code":"72030","CoName":"トヨタ自動車","Mkt":"0111",)"
              R"("MktNm":"プライム","Mrgn":"2","S17":"6"},{"Code":"130A0","CoName":"x"})"),
      "q");
  ASSERT_TRUE(master.ok()) << master.status().message();
  EXPECT_EQ((*master)[0].name, "トヨタ自動車");
  EXPECT_EQ((*master)[0].market, "0111");
  EXPECT_EQ((*master)[0].margin, "2");
  EXPECT_EQ((*master)[1].margin, "");  // the plan gives no Mrgn

  auto calendar = ReadCalendar(Records(R"({"Date":"2024-01-04","HolDiv":"2"})"), "q");
  ASSERT_TRUE(calendar.ok());
  EXPECT_TRUE((*calendar)[0].Trades());
  EXPECT_FALSE(ReadCalendar(Records(R"({"Date":"2024-01-04"})"), "q").ok());

  auto topix = ReadIndexBars(
      Records(R"({"Date":"2024-01-04","O":2450.12,"H":"2470.5","L":2440.01,"C":2465.25})"), "q");
  ASSERT_TRUE(topix.ok());
  EXPECT_EQ((*topix)[0].close, 2465.25f);
}

TEST(JQuantsApiTest, PlansAndTheirHistory) {
  EXPECT_EQ(PlanOfName("Standard"), JQuantsPlan::kStandard);
  EXPECT_EQ(PlanOfName("gold"), std::nullopt);
  const int today = Day(20240527);
  EXPECT_EQ(PlanInfo(JQuantsPlan::kFree).requests_per_minute, 5);
  EXPECT_EQ(PlanInfo(JQuantsPlan::kLight).requests_per_minute, 60);
  EXPECT_EQ(PlanInfo(JQuantsPlan::kStandard).requests_per_minute, 120);
  EXPECT_EQ(PlanInfo(JQuantsPlan::kPremium).requests_per_minute, 500);
  EXPECT_EQ(HistoryStart(PlanInfo(JQuantsPlan::kFree), today), Day(20220527));
  EXPECT_EQ(HistoryEnd(PlanInfo(JQuantsPlan::kFree), today), Day(20240304));
  EXPECT_EQ(HistoryStart(PlanInfo(JQuantsPlan::kLight), today), Day(20190527));
  EXPECT_EQ(HistoryStart(PlanInfo(JQuantsPlan::kStandard), today), Day(20140527));
  EXPECT_EQ(HistoryEnd(PlanInfo(JQuantsPlan::kStandard), today), today);
  // The premium plan's 20 years reach back before the API's first day.
  EXPECT_EQ(HistoryStart(PlanInfo(JQuantsPlan::kPremium), today), Day(20080507));
  // 29 February, years back, is 28 February.
  EXPECT_EQ(HistoryStart(PlanInfo(JQuantsPlan::kFree), Day(20240229)), Day(20220228));
  EXPECT_FALSE(PlanInfo(JQuantsPlan::kFree).topix);
  EXPECT_TRUE(PlanInfo(JQuantsPlan::kLight).topix);
  EXPECT_FALSE(PlanInfo(JQuantsPlan::kLight).margin);
  EXPECT_TRUE(PlanInfo(JQuantsPlan::kStandard).margin);
}

TEST(JQuantsApiTest, TradingDaysAreTheBusinessAndHalfDays) {
  std::vector<CalendarDay> calendar;
  for (auto [date, division] : std::vector<std::pair<int, const char*>>{{20240104, "2"},
                                                                        {20240105, "1"},
                                                                        {20240106, "0"},
                                                                        {20240107, "3"},
                                                                        {20240109, "1"},
                                                                        {20240105, "1"},
                                                                        {20240110, "1"}}) {
    calendar.push_back({Day(date), division});
  }
  EXPECT_EQ(TradingDaysBetween(calendar, Day(20240101), Day(20240109)),
            (std::vector<int>{Day(20240104), Day(20240105), Day(20240109)}));
  EXPECT_EQ(TradingDaysBetween(calendar, Day(20240105), Day(20240105)),
            std::vector<int>{Day(20240105)});
  const JQuantsPlanInfo& free = PlanInfo(JQuantsPlan::kFree);
  EXPECT_EQ(FirstDayToAsk(free, Day(20240527), std::nullopt, std::nullopt), Day(20220527));
  EXPECT_EQ(FirstDayToAsk(free, Day(20240527), Day(20240101), std::nullopt), Day(20240101));
  EXPECT_EQ(FirstDayToAsk(free, Day(20240527), std::nullopt, Day(20240524)), Day(20240525));
}

TEST(JQuantsApiTest, CoveredDatesOfARefusal) {
  const struct {
    const char* message;
    std::optional<int> first, last;
  } cases[] = {
      {"Your subscription covers the following dates: 2024-03-21 ~ 2026-03-21. If you want more "
       "data, please check other plans:https://jpx-jquants.com/#dataset",
       Day(20240321), Day(20260321)},
      {"Your subscription covers the following dates: 2021-09-01 ~ .", Day(20210901), std::nullopt},
      {"\"/markets/calendar?from=2024-01-01\": refused with HTTP 400; the server said \"Your "
       "subscription covers the following dates: 20240321 \xEF\xBD\x9E 20260321.\"",
       Day(20240321), Day(20260321)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto covered = CoveredDatesOf(c.message);
    ASSERT_TRUE(covered.has_value());
    EXPECT_EQ(covered->first, c.first);
    EXPECT_EQ(covered->last, c.last);
  }
  for (const char* other :
       {"This API is not available on your subscription.", "covers the following dates: soon",
        "the following dates: 2024-01-01"}) {
    EXPECT_FALSE(CoveredDatesOf(other).has_value()) << other;
  }
}

TEST(JQuantsApiTest, Queries) {
  EXPECT_EQ(DailyBarsOfDateQuery(Day(20240104)).Text(), "/equities/bars/daily?date=2024-01-04");
  EXPECT_EQ(DailyBarsOfCodeQuery("72030", Day(20240104), Day(20240131)).Text(),
            "/equities/bars/daily?code=72030&from=2024-01-04&to=2024-01-31");
  EXPECT_EQ(CalendarQuery(Day(20240101), Day(20240131)).Text(),
            "/markets/calendar?from=2024-01-01&to=2024-01-31");
  EXPECT_EQ(MasterQuery(Day(20240112)).Text(), "/equities/master?date=2024-01-12");
  EXPECT_EQ(TopixQuery(Day(20240104), Day(20240112)).Text(),
            "/indices/bars/daily/topix?from=2024-01-04&to=2024-01-12");
}

}  // namespace
}  // namespace korvane
