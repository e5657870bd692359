#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "importer/import_plan.h"
#include "importer/import_types.h"
#include "marketfiles/series_bars.h"

namespace korvane {

// The bars of one code, formed from its rows over the planned calendars.

// How the splits of one source are read: as traded (recorded) or adjusted (left out), and the
// repeated splits (code, day; sorted) a reading as traded leaves out.
struct SourceReading {
  bool raw = true;
  std::vector<std::pair<int, int32_t>> repeats;
};

// What became of one code's rows on their way to the bars.
struct CodeRowsOutcome {
  std::vector<BadRow> duplicates;  // second rows of a date (the first row is kept)
  int64_t held_back = 0;           // rows on a held-back partial day
  int64_t no_trading = 0;          // rows on a day on which no code traded
  int splits = 0;                  // rows left with a split
};

// Puts the rows of `code` (as read, from any number of sources) in date order, keeps the first row
// of each date (the others become bad rows naming both), leaves out the splits of sources read as
// adjusted and the repeats of a split, and keeps the rows of the days the plan imports.
// `source_names` name the sources in messages.
CodeRowsOutcome PrepareCodeRows(int code, std::vector<PriceRow>& rows,
                                const std::vector<SourceReading>& readings,
                                const std::vector<std::string>& source_names,
                                const ImportPlan& plan);

// The daily, weekly and monthly bars of a code.
using CodeBars = std::array<std::vector<SeriesBar>, 3>;

// The bars of a code over the plan's calendars: the earlier import's bars (`old`, for an update;
// null for a code without files) moved to their new slots, then each row (date order) added to the
// bar of its day, week and month (AddDayToBar). `any` tells whether a bar of the windows holds a
// day (an update: or the code had files).
CodeBars FormCodeBars(const std::vector<PriceRow>& rows, const ImportPlan& plan,
                      const CodeBars* old, bool& any);

// The equal-weighted index of the stocks, summed as each stock's rows go by: per day of the
// plan's index days the sum of the stocks' day-on-day ratios (close times 1 + split / 100 over the
// close of the index day before, for stocks that traded on both), their number, and the turnover
// (close times volume).
class EqualWeightedIndex {
 public:
  explicit EqualWeightedIndex(std::vector<int32_t> days);
  // Adds a stock's rows (date order, on the index days); `last_old` is its earlier import's bar
  // of the day before the first new day (an update), the start of its first ratio.
  void AddStock(const std::vector<PriceRow>& rows, const SeriesBar* last_old);
  // The rows of 1001: the level starts at `start` on the first index day (1000 for an import; the
  // earlier import's last close for an update, whose first index day is that last day and is not
  // a row) and moves each day by the mean ratio, stored as a float; open, high, low and close are
  // the level, the volume the turnover.
  std::vector<PriceRow> Rows(float start, bool update) const;

 private:
  int IndexOf(int32_t day) const;
  std::vector<int32_t> days_;
  std::vector<double> ratio_sum_, turnover_;
  std::vector<int> count_;
};

// The level the equal-weighted index starts from on the first day of an import.
inline constexpr float kIndexBaseLevel = 1000.0f;

}  // namespace korvane
