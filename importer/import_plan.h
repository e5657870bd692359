#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/status.h"

namespace korvane {

// The days an import takes and the calendars it writes, planned from the days the rows fall on
// before any bar is formed.

// One day of the rows: how many codes have a row on it, and whether any has a volume above 0.
struct DayCount {
  int32_t day = 0;  // day number
  int codes = 0;
  bool traded = false;
};

// Counts the codes with a row on each day as the rows are read (a code counted once a day).
class DayTally {
 public:
  void Add(int code, int32_t day, double volume);
  // The days with rows, ascending.
  std::vector<DayCount> Days() const;

 private:
  struct Day {
    std::vector<uint64_t> codes;  // one bit a code
    int count = 0;
    bool traded = false;
  };
  std::unordered_map<int32_t, Day> days_;
};

// The most trailing days the partial-day rule holds back.
inline constexpr int kMaxHeldBackDays = 5;

// How many of the last days of `days` (trading days, ascending) are partial: a trailing day is
// partial when fewer than half as many codes have a row on it as on the last full day before it,
// the full day at most kMaxHeldBackDays before the end; the rule is applied again to the days
// left, up to kMaxHeldBackDays days in all. The first `fixed` days are never held back.
int PartialTrailingDays(const std::vector<DayCount>& days, size_t fixed = 0);

// One calendar of the import: its 300 dates (day numbers, oldest first) and, for an update, where
// each old bar goes.
struct PeriodCalendar {
  int period = 0;
  std::vector<int> dates;       // 300
  std::vector<int> old_to_new;  // old bar index -> new bar index, -1 when it fell out
  int padded = 0;               // dates before the first trading day
  // The bar of a trading day, -1 outside the window.
  int SlotOf(int day) const;
};

// The calendar of `period` from the old dates (an update; empty otherwise) and the new trading
// days (ascending, all later than the old dates' days): the last 300 dates, filled out in front
// when there are fewer. Fails when a new day falls before the last old date or the filling would
// need dates before 1980.
StatusOr<PeriodCalendar> MakeCalendar(int period, const std::vector<int>& old_dates,
                                      const std::vector<int>& new_days);

// What an update starts from: the earlier import's calendars and its last day.
struct EarlierDays {
  std::array<std::vector<int>, 3> calendars;  // day numbers of date.day, DATE.WEK, date.mon
  int32_t last_day = 0;                       // the last daily date
  int last_day_codes = 0;  // codes with a bar on the last day (when the rows do not hold it)
};

// A day the rows hold that is not imported, with what decided it.
struct HeldBackDay {
  int32_t day = 0;
  int codes = 0;         // codes with a row on it
  int codes_before = 0;  // codes with a row on the last full day before it
};

struct ImportPlan {
  std::vector<int32_t> days;                // the trading days imported (an update: the new ones)
  std::vector<HeldBackDay> held_back;       // partial last days, ascending
  std::vector<int32_t> no_trading_days;     // days with rows but no volume above 0, ascending
  std::array<PeriodCalendar, 3> calendars;  // daily, weekly, monthly
  // The trading days of the equal-weighted index: the days imported, after the earlier import's
  // last day for an update (so each compares with the day before).
  std::vector<int32_t> index_days;

  bool Imports(int32_t day) const;
};

// Plans an import from the days the rows fall on (`earlier` for an update; the days on or before
// its last day are left to it): a day is a trading day when some code has a volume above 0 on it
// (every day with rows, when no row of the input has a volume); partial last days are held back
// unless `keep_partial_days`; the calendars are made from the trading days.
StatusOr<ImportPlan> PlanImport(const std::vector<DayCount>& days, const EarlierDays* earlier,
                                bool keep_partial_days);

}  // namespace korvane
