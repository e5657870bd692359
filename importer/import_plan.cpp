#include "importer/import_plan.h"

#include <algorithm>
#include <bit>
#include <string>

#include "data/formats.h"
#include "importer/price_text.h"
#include "marketfiles/calendar_dates.h"
#include "marketfiles/periods.h"

namespace korvane {
namespace {

constexpr int kPeriods[] = {formats::kDaily, formats::kWeekly, formats::kMonthly};
constexpr size_t kCodeWords = (kLastImportCode + 64) / 64;

const char* PeriodName(int period) {
  return period == formats::kDaily ? "daily" : period == formats::kWeekly ? "weekly" : "monthly";
}

}  // namespace

void DayTally::Add(int code, int32_t day, double volume) {
  Day& d = days_[day];
  if (d.codes.empty()) d.codes.assign(kCodeWords, 0);
  uint64_t& word = d.codes[static_cast<size_t>(code) / 64];
  const uint64_t bit = uint64_t{1} << (static_cast<unsigned>(code) % 64);
  if (!(word & bit)) {
    word |= bit;
    ++d.count;
  }
  d.traded = d.traded || volume > 0;
}

std::vector<DayCount> DayTally::Days() const {
  std::vector<DayCount> days;
  days.reserve(days_.size());
  for (const auto& [day, d] : days_) days.push_back({day, d.count, d.traded});
  std::sort(days.begin(), days.end(),
            [](const DayCount& a, const DayCount& b) { return a.day < b.day; });
  return days;
}

int PartialTrailingDays(const std::vector<DayCount>& days, size_t fixed) {
  size_t end = days.size();
  int held = 0;
  bool found = true;
  while (found && held < kMaxHeldBackDays) {
    found = false;
    // The latest full day `f` after which every day up to `end` is partial against it.
    const size_t lowest = end > static_cast<size_t>(kMaxHeldBackDays - held) + 1
                              ? end - 1 - static_cast<size_t>(kMaxHeldBackDays - held)
                              : 0;
    for (size_t f = end >= 2 ? end - 1 : 0; f-- > lowest;) {
      if (f + 1 < fixed) break;
      bool partial = true;
      for (size_t i = f + 1; i < end && partial; ++i) {
        partial = static_cast<int64_t>(days[i].codes) * 2 < days[f].codes;
      }
      if (partial) {
        held += static_cast<int>(end - f - 1);
        end = f + 1;
        found = true;
        break;
      }
    }
  }
  return held;
}

int PeriodCalendar::SlotOf(int day) const {
  const int end = PeriodEnd(day, period);
  auto it = std::lower_bound(dates.begin(), dates.end(), end);
  return it != dates.end() && *it == end ? static_cast<int>(it - dates.begin()) : -1;
}

StatusOr<PeriodCalendar> MakeCalendar(int period, const std::vector<int>& old_dates,
                                      const std::vector<int>& new_days) {
  PeriodCalendar cal;
  cal.period = period;
  std::vector<int> dates = old_dates;
  for (int day : new_days) {
    const int end = PeriodEnd(day, period);
    if (!dates.empty() && end < dates.back()) {
      return Status::Error(StatusKind::kBadContent,
                           "the trading day " + std::to_string(Yyyymmdd(day)) +
                               " falls before the last date of the earlier import's calendar");
    }
    if (dates.empty() || end != dates.back()) dates.push_back(end);
  }
  const int kBars = formats::kCalendarDates;
  const size_t drop = dates.size() > static_cast<size_t>(kBars) ? dates.size() - kBars : 0;
  cal.old_to_new.assign(old_dates.size(), -1);
  for (size_t i = 0; i < old_dates.size(); ++i) {
    if (i >= drop) cal.old_to_new[i] = static_cast<int>(i - drop);
  }
  dates.erase(dates.begin(), dates.begin() + static_cast<std::ptrdiff_t>(drop));
  const int earliest = DaysFromYyyymmdd(kFirstImportDate);
  while (!dates.empty() && dates.size() < static_cast<size_t>(kBars)) {
    const int before = PreviousPeriodEnd(dates.front(), period);
    if (before < earliest) {
      return Status::Error(StatusKind::kBadContent,
                           std::string("the prices end too early: filling the ") +
                               PeriodName(period) +
                               " calendar out to 300 bars would need dates before 1980, which the "
                               "calendar files cannot hold");
    }
    dates.insert(dates.begin(), before);
    ++cal.padded;
    for (int& slot : cal.old_to_new) slot += slot >= 0 ? 1 : 0;
  }
  cal.dates = std::move(dates);
  return cal;
}

bool ImportPlan::Imports(int32_t day) const {
  return std::binary_search(days.begin(), days.end(), day);
}

StatusOr<ImportPlan> PlanImport(const std::vector<DayCount>& days, const EarlierDays* earlier,
                                bool keep_partial_days) {
  ImportPlan plan;
  const bool any_volume =
      std::any_of(days.begin(), days.end(), [](const DayCount& d) { return d.traded; });
  // The trading days, with the earlier import's last day in front as the day before the new ones.
  std::vector<DayCount> trading;
  size_t fixed = 0;
  for (const DayCount& d : days) {
    if (earlier && d.day < earlier->last_day) continue;
    if (earlier && d.day == earlier->last_day) {
      trading.push_back(d);
      continue;
    }
    if (any_volume && !d.traded) {
      plan.no_trading_days.push_back(d.day);
      continue;
    }
    trading.push_back(d);
  }
  if (earlier) {
    if (trading.empty() || trading.front().day != earlier->last_day) {
      trading.insert(trading.begin(), {earlier->last_day, earlier->last_day_codes, true});
    }
    fixed = 1;
  }
  const int held = keep_partial_days ? 0 : PartialTrailingDays(trading, fixed);
  for (size_t i = trading.size() - static_cast<size_t>(held); i < trading.size(); ++i) {
    plan.held_back.push_back({trading[i].day, trading[i].codes,
                              trading[trading.size() - static_cast<size_t>(held) - 1].codes});
  }
  trading.resize(trading.size() - static_cast<size_t>(held));
  for (size_t i = fixed; i < trading.size(); ++i) plan.days.push_back(trading[i].day);

  for (size_t p = 0; p < 3; ++p) {
    auto cal =
        MakeCalendar(kPeriods[p], earlier ? earlier->calendars[p] : std::vector<int>(), plan.days);
    if (!cal.ok()) return cal.status();
    plan.calendars[p] = std::move(*cal);
  }
  if (earlier) plan.index_days.push_back(earlier->last_day);
  plan.index_days.insert(plan.index_days.end(), plan.days.begin(), plan.days.end());
  return plan;
}

}  // namespace korvane
