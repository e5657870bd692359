#include "fetch/fetch_plan.h"

#include <algorithm>

#include "marketfiles/calendar_dates.h"

namespace korvane {

int HistoryStart(const JQuantsPlanInfo& plan, int today) {
  const CivilDate date = CivilFromDays(today);
  const int year = date.year - plan.history_years;
  const int day = std::min(date.day, CivilFromDays(LastDayOfMonth(year, date.month)).day);
  return std::max(DaysFromCivil(year, date.month, day),
                  DaysFromYyyymmdd(kJQuantsFirstDataYyyymmdd));
}

int HistoryEnd(const JQuantsPlanInfo& plan, int today) { return today - 7 * plan.delay_weeks; }

std::vector<int> TradingDaysBetween(const std::vector<CalendarDay>& calendar, int first, int last) {
  std::vector<int> days;
  for (const CalendarDay& entry : calendar) {
    if (entry.Trades() && entry.day >= first && entry.day <= last) days.push_back(entry.day);
  }
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  return days;
}

int FirstDayToAsk(const JQuantsPlanInfo& plan, int today, std::optional<int> from,
                  std::optional<int> last_imported) {
  if (last_imported) return *last_imported + 1;
  if (from) return *from;
  return HistoryStart(plan, today);
}

}  // namespace korvane
