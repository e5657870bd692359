#pragma once

#include <array>
#include <cstdint>

#include "app/settings/screening_settings.h"
#include "data/price_series.h"

namespace korvane {

// The numbers typed in txtShuki(0) to txtShuki(15), in slots 0 to 15; slots 16 to 20 stay 0.
inline constexpr int kCriteriaParamSlots = 21;
using CriteriaParams = std::array<float, kCriteriaParamSlots>;

// Which criteria are ticked and which options are selected: what the criteria read from the window
// at each evaluation.
struct CriteriaSwitches {
  std::array<bool, 10> chkKen{};
  std::array<bool, 2> chkBoll{};
  int optma = 0;   // 0 crosses upwards, 1 downwards
  int optSTC = 0;  // 0 golden cross, 1 dead cross

  static CriteriaSwitches Of(const ScreeningSettings& settings);
};

// True for a whole number from 1 to 300: the periods the indicator routines are given.
bool IsUsablePeriod(float value);

// Tests the stock loaded and split-adjusted in `daily` against the ticked criteria 1 to 9 on bar
// `screen_bar`, in the order 1, 2, 3, 4, 6, 7, 8, 9, 5, stopping at the first that fails. True when
// none of them fails (so also when none is ticked). Reads bars up to screen_bar and from
// year_start_bar on; keeps nothing between calls. The run guarantees screen_bar >= FirstBar + 52;
// a screen_bar outside 5..300, and a ticked criterion whose periods are not usable, fail.
bool EvaluateCriteria(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                      float year_start_bar, const CriteriaSwitches& switches);

// The same answer as EvaluateCriteria, computing only the bars the criteria read: each indicator
// at screen_bar and the bars before it that a test compares, the moving averages with their
// running sums from bar 1 up to screen_bar.
bool EvaluateCriteriaAtBar(const PriceSeries& daily, int screen_bar, const CriteriaParams& params,
                           float year_start_bar, const CriteriaSwitches& switches);

}  // namespace korvane
