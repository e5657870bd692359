#pragma once

#include <string>
#include <vector>

namespace korvane {

// The date (a day number) of the bar of `period` (formats::kDaily, kWeekly, kMonthly) that holds
// trading day `day`: the day itself, the Saturday that ends its week, the last day of its month.
// So every trading day lies before its weekly bar's date and after the date of the bar before.
int PeriodEnd(int day, int period);

// The date of the bar before the bar dated `end`, where no trading day says it: the weekday
// (Monday to Friday) before a daily date, seven days before a weekly date, the last day of the
// month before a monthly date. Calendars shorter than their 300 bars are filled out in front this
// way.
int PreviousPeriodEnd(int end, int period);

// One bar of a period: a run of trading days (indices into the list of days) and its date.
struct PeriodBar {
  int first = 0, last = 0;
  int date = 0;  // YYYYMMDD
};

// Groups ascending trading days (day numbers) into the bars of `period`, oldest first.
std::vector<PeriodBar> GroupTradingDays(const std::vector<int>& days, int period);

// A calendar file's text: each date as YYMMDD written as a plain integer (leading zeros dropped,
// 20050131 -> 50131), one a line, or ten a line separated by commas; every line ends in CR LF.
std::string CalendarText(const std::vector<int>& yyyymmdd, bool ten_a_line);

}  // namespace korvane
