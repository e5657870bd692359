#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "fetch/api_client.h"
#include "fetch/api_page.h"

namespace korvane {

// The J-Quants API, version 2: the address, the four lists a fetch reads and the fields it takes
// from them, named as the API's documentation names them.
inline constexpr char kJQuantsApiBase[] = "https://api.jquants.com/v2";
// The environment variable the API's own clients read the key from.
inline constexpr char kJQuantsKeyVariable[] = "JQUANTS_API_KEY";

// The plans: requests a minute, the years of history they give and, for the free plan, how many
// weeks the data lags behind today; whether TOPIX and the margin class of the stock list are in.
enum class JQuantsPlan { kFree, kLight, kStandard, kPremium };
struct JQuantsPlanInfo {
  JQuantsPlan plan;
  const char* name;  // "free"
  int requests_per_minute;
  int history_years;
  int delay_weeks;
  bool topix;
  bool margin;
};
const JQuantsPlanInfo& PlanInfo(JQuantsPlan plan);
// The plan of a name ("free", "light", "standard", "premium"; any letter case).
std::optional<JQuantsPlan> PlanOfName(std::string_view name);

// GET /v2/markets/calendar (hol_div, from, to): Date, HolDiv.
struct CalendarDay {
  int day = 0;  // days since 1970-01-01
  // "1" business day, "2" half-day session (both trade); "0" non-business day, "3" non-business
  // day with holiday trading (neither is a day of the calendar files).
  std::string holiday_division;
  bool Trades() const { return holiday_division == "1" || holiday_division == "2"; }
};

// GET /v2/equities/bars/daily (date, or code with from/to): Date, Code, O, H, L, C (raw prices),
// Vo, Va and AdjFactor (on the ex-date of a split, the factor by which earlier prices are
// multiplied: 0.5 for one share into two). A day without trading has null prices and volume.
struct DailyBarRecord {
  int day = 0;
  std::string code;  // as sent: "72030", "7203", "130A0"
  std::optional<float> open, high, low, close;
  std::optional<double> volume, turnover;
  double adjustment_factor = 1;  // 1 when absent or null
};

// GET /v2/equities/master (code, date): Code, CoName, Mkt (0111 プライム, 0112 スタンダード,
// 0113 グロース, ...), MktNm, S17, S33, ScaleCat and Mrgn ("1" 信用, "2" 貸借; only on the standard
// and premium plans, absent otherwise).
struct ListedIssue {
  std::string code;
  std::string name;
  std::string market;       // Mkt
  std::string market_name;  // MktNm
  std::string margin;       // Mrgn; empty when the plan does not give it
};

// GET /v2/indices/bars/daily/topix (from, to): Date, O, H, L, C.
struct IndexBarRecord {
  int day = 0;
  std::optional<float> open, high, low, close;
};

// The paths and the fields a fetch keeps of each list.
inline constexpr char kCalendarPath[] = "/markets/calendar";
inline constexpr char kDailyBarsPath[] = "/equities/bars/daily";
inline constexpr char kMasterPath[] = "/equities/master";
inline constexpr char kTopixPath[] = "/indices/bars/daily/topix";
const std::set<std::string>& CalendarFields();
const std::set<std::string>& DailyBarFields();
const std::set<std::string>& MasterFields();
const std::set<std::string>& IndexBarFields();

// A date as the queries write it: "2024-01-04".
std::string ApiDateText(int day);

// The records of a list read into their kinds. Real answers vary: a number may come as a JSON
// number or as a text, a missing value as null, "" or "-"; codes have four or five characters,
// letters included; unknown fields are passed over. A record that cannot be read (no date, a
// price that is not a number) fails, naming `what` (the request), the record's place and field.
StatusOr<std::vector<CalendarDay>> ReadCalendar(const std::vector<ApiRecord>& records,
                                                const std::string& what);
StatusOr<std::vector<DailyBarRecord>> ReadDailyBars(const std::vector<ApiRecord>& records,
                                                    const std::string& what);
StatusOr<std::vector<ListedIssue>> ReadListedIssues(const std::vector<ApiRecord>& records,
                                                    const std::string& what);
StatusOr<std::vector<IndexBarRecord>> ReadIndexBars(const std::vector<ApiRecord>& records,
                                                    const std::string& what);

// The dates a plan's data covers, as the API names them when it refuses a request that reaches
// outside them: HTTP 400 "Your subscription covers the following dates: 2024-03-21 ~
// 2026-03-21." (the end is left open on the paid plans: "2021-09-01 ~ ."). Day numbers; nothing
// when `message` names no such dates.
struct CoveredDates {
  std::optional<int> first, last;
};
std::optional<CoveredDates> CoveredDatesOf(std::string_view message);

// The queries.
ApiQuery CalendarQuery(int from_day, int to_day);
ApiQuery DailyBarsOfDateQuery(int day);
ApiQuery DailyBarsOfCodeQuery(const std::string& code, int from_day, int to_day);
ApiQuery MasterQuery(int day);
ApiQuery TopixQuery(int from_day, int to_day);

}  // namespace korvane
