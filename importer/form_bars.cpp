#include "importer/form_bars.h"

#include <algorithm>

#include "base/message_text.h"
#include "data/formats.h"
#include "marketfiles/calendar_dates.h"
#include "marketfiles/periods.h"

namespace korvane {

CodeRowsOutcome PrepareCodeRows(int code, std::vector<PriceRow>& rows,
                                const std::vector<SourceReading>& readings,
                                const std::vector<std::string>& source_names,
                                const ImportPlan& plan) {
  CodeRowsOutcome outcome;
  auto by_day = [](const PriceRow& a, const PriceRow& b) { return a.day < b.day; };
  if (!std::is_sorted(rows.begin(), rows.end(), by_day)) {
    std::stable_sort(rows.begin(), rows.end(), by_day);
  }
  size_t kept = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    PriceRow row = rows[i];
    if (kept > 0 && row.day == rows[kept - 1].day) {
      const PriceRow& first = rows[kept - 1];
      BadRow bad;
      bad.problem = RowProblem::kDuplicateDate;
      bad.file = source_names[row.source];
      bad.line = static_cast<int>(row.line);
      // Rows given in memory have no line; their source, code and date name them.
      auto where = [&](const PriceRow& r) {
        return QuoteText(source_names[r.source]) +
               (r.line > 0 ? " line " + std::to_string(r.line) : std::string());
      };
      bad.message = where(row) + ": a second row for code " + std::to_string(code) + " on " +
                    std::to_string(Yyyymmdd(row.day)) + " (the first is " + where(first) + ")";
      outcome.duplicates.push_back(std::move(bad));
      continue;
    }
    rows[kept++] = row;
  }
  rows.resize(kept);
  kept = 0;
  // The rows are in date order now, and so are the plan's days: one walk through both.
  auto next_day = plan.days.begin();
  for (size_t i = 0; i < rows.size(); ++i) {
    PriceRow& row = rows[i];
    while (next_day != plan.days.end() && *next_day < row.day) ++next_day;
    if (next_day == plan.days.end() || *next_day != row.day) {
      const bool held = std::any_of(plan.held_back.begin(), plan.held_back.end(),
                                    [&](const HeldBackDay& d) { return d.day == row.day; });
      ++(held ? outcome.held_back : outcome.no_trading);
      continue;
    }
    if (row.bar.split != 0) {
      const SourceReading& reading = readings[row.source];
      if (!reading.raw || std::binary_search(reading.repeats.begin(), reading.repeats.end(),
                                             std::pair<int, int32_t>(code, row.day))) {
        row.bar.split = 0;
      }
    }
    if (row.bar.split != 0) ++outcome.splits;
    rows[kept++] = row;
  }
  rows.resize(kept);
  return outcome;
}

CodeBars FormCodeBars(const std::vector<PriceRow>& rows, const ImportPlan& plan,
                      const CodeBars* old, bool& any) {
  CodeBars bars;
  any = old != nullptr;
  for (size_t p = 0; p < 3; ++p) {
    bars[p].assign(formats::kPriceBarsPerFile, SeriesBar{});
    if (!old) continue;
    const PeriodCalendar& cal = plan.calendars[p];
    for (size_t k = 0; k < cal.old_to_new.size() && k < (*old)[p].size(); ++k) {
      if (cal.old_to_new[k] >= 0) bars[p][static_cast<size_t>(cal.old_to_new[k])] = (*old)[p][k];
    }
  }
  // A day between the row before's and the end of its period falls in the same period: the
  // period and its slot are looked up once per period, not once per row.
  std::array<int32_t, 3> before{}, end{};
  std::array<int, 3> slots{};
  bool looked_up = false;
  for (const PriceRow& row : rows) {
    for (size_t p = 0; p < 3; ++p) {
      if (!looked_up || row.day < before[p] || row.day > end[p]) {
        end[p] = PeriodEnd(row.day, plan.calendars[p].period);
        slots[p] = plan.calendars[p].SlotOf(row.day);
      }
      before[p] = row.day;
      const int slot = slots[p];
      if (slot < 0) continue;
      AddDayToBar(bars[p][static_cast<size_t>(slot)], row.bar);
      any = true;
    }
    looked_up = true;
  }
  return bars;
}

EqualWeightedIndex::EqualWeightedIndex(std::vector<int32_t> days)
    : days_(std::move(days)),
      ratio_sum_(days_.size(), 0.0),
      turnover_(days_.size(), 0.0),
      count_(days_.size(), 0) {}

int EqualWeightedIndex::IndexOf(int32_t day) const {
  auto it = std::lower_bound(days_.begin(), days_.end(), day);
  return it != days_.end() && *it == day ? static_cast<int>(it - days_.begin()) : -1;
}

void EqualWeightedIndex::AddStock(const std::vector<PriceRow>& rows, const SeriesBar* last_old) {
  float prev_close = 0;
  int prev_index = -1;
  if (last_old && last_old->traded()) {
    prev_close = last_old->close;
    prev_index = 0;
  }
  for (const PriceRow& row : rows) {
    const int at = IndexOf(row.day);
    if (at < 0) continue;
    const size_t i = static_cast<size_t>(at);
    if (prev_index >= 0 && at == prev_index + 1) {
      ratio_sum_[i] +=
          static_cast<double>(row.bar.close) * (1.0 + row.bar.split / 100.0) / prev_close;
      ++count_[i];
    }
    turnover_[i] += static_cast<double>(row.bar.close) * row.bar.volume;
    prev_close = row.bar.close;
    prev_index = at;
  }
}

std::vector<PriceRow> EqualWeightedIndex::Rows(float start, bool update) const {
  float level = start;
  std::vector<PriceRow> rows;
  for (size_t i = update ? 1 : 0; i < days_.size(); ++i) {
    if (count_[i] > 0) level = static_cast<float>(level * (ratio_sum_[i] / count_[i]));
    PriceRow row;
    row.day = days_[i];
    row.bar = SeriesBar{level, level, level, level, turnover_[i], 0};
    rows.push_back(row);
  }
  return rows;
}

}  // namespace korvane
