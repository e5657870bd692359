#pragma once

#include <optional>
#include <vector>

#include "fetch/jquants_api.h"

namespace korvane {

// The first day of data the API keeps: the premium plan's history starts here.
inline constexpr int kJQuantsFirstDataYyyymmdd = 20080507;

// The first day of a plan's history on `today` (day numbers): the same calendar day
// `history_years` years back (28 February for a 29 February), not before the API's first day.
int HistoryStart(const JQuantsPlanInfo& plan, int today);

// The last day of a plan's data on `today`: `delay_weeks` weeks back (today itself without a
// delay).
int HistoryEnd(const JQuantsPlanInfo& plan, int today);

// The days on which the market trades according to the calendar ("1" business days and "2" half
// days; not "0" non-business days nor "3" holiday trading), from `first` to `last` (day numbers,
// both included), ascending and each once.
std::vector<int> TradingDaysBetween(const std::vector<CalendarDay>& calendar, int first, int last);

// The first day a fetch asks for: a first fetch from `from` when given, else from the plan's
// history start; a later one from the day after the last day the data directory holds.
int FirstDayToAsk(const JQuantsPlanInfo& plan, int today, std::optional<int> from,
                  std::optional<int> last_imported);

}  // namespace korvane
