/*
 * Maps trading days to the end dates of daily, weekly or monthly bars and groups an ascending list
 * of days into those bars. CalendarText then writes the dates out as text. Dates stay day numbers
 * throughout, and a bar's end is turned into YYYYMMDD once, when the bar opens.
 */
#include "marketfiles/periods.h"

#include "data/formats.h"
#include "marketfiles/calendar_dates.h"

namespace korvane {

int PeriodEnd(int day, int period) {
  switch (period) {
    case formats::kWeekly:
      // Saturday is weekday 6. Example: a Wednesday (3) moves on 3 days.
      return day + (6 - Weekday(day));
    case formats::kMonthly: {
      const CivilDate c = CivilFromDays(day);
      return LastDayOfMonth(c.year, c.month);
    }
    default:
      // Any other period value is treated as daily.
      return day;
  }
}

int PreviousPeriodEnd(int end, int period) {
  switch (period) {
    case formats::kWeekly:
      return end - 7;
    case formats::kMonthly: {
      const CivilDate c = CivilFromDays(end);
      // The day before the first of the month is the last day of the month before.
      return DaysFromCivil(c.year, c.month, 1) - 1;
    }
    default: {
      int day = end - 1;
      while (Weekday(day) == 0 || Weekday(day) == 6) --day;
      return day;
    }
  }
}

std::vector<PeriodBar> GroupTradingDays(const std::vector<int>& days, int period) {
  std::vector<PeriodBar> bars;
  int last_end = 0;
  for (size_t i = 0; i < days.size(); ++i) {
    const int end = PeriodEnd(days[i], period);
    // A new bar opens whenever the end changes. This relies on ascending days, since an end seen
    // earlier would otherwise open a second bar.
    if (bars.empty() || end != last_end) {
      bars.push_back({static_cast<int>(i), static_cast<int>(i), Yyyymmdd(end)});
      last_end = end;
    } else {
      bars.back().last = static_cast<int>(i);
    }
  }
  return bars;
}

std::string CalendarText(const std::vector<int>& yyyymmdd, bool ten_a_line) {
  std::string text;
  for (size_t i = 0; i < yyyymmdd.size(); ++i) {
    // Example: dropping the century turns 20050131 into 50131.
    text += std::to_string(yyyymmdd[i] % 1000000);
    text += (!ten_a_line || i % 10 == 9 || i + 1 == yyyymmdd.size()) ? "\r\n" : ",";
  }
  return text;
}

}  // namespace korvane
