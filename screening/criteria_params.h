#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "screening/screening_settings.h"

namespace korvane {

// An inclusive range of values: low <= value <= high.
struct ValueRange {
  float low = 0;
  float high = 0;

  bool Contains(float value) const { return value >= low && value <= high; }
  bool operator==(const ValueRange&) const = default;
};

// The periods of two moving averages of the close.
struct AveragePair {
  float short_period = 0;
  float long_period = 0;
  bool operator==(const AveragePair&) const = default;
};

struct VolumeIncreaseParams {
  float period = 0;    // bars averaged before the screening bar
  float multiple = 0;  // the volume must be at least this many times their mean
  bool operator==(const VolumeIncreaseParams&) const = default;
};

struct DipCheckParams {
  float range_period = 0;      // bars of the high-low range
  float percent_d_period = 0;  // bars summed into %D
  float slow_period = 0;       // values of %D averaged into the slow line
  ValueRange percent_d;        // where %D must lie
  bool operator==(const DipCheckParams&) const = default;
};

// The numbers of the criteria, converted from their texts when a run starts. Periods are bar counts
// (whole numbers from 1 to 300 wherever the run uses them); the others are plain values.
struct CriteriaParams {
  ValueRange trading_index;
  float price_cross_period = 0;
  AveragePair golden_cross;
  AveragePair dead_cross;
  VolumeIncreaseParams volume;
  ValueRange tovin;
  DipCheckParams dip;

  bool operator==(const CriteriaParams&) const = default;
};

// True for a whole number from 1 to 300: the periods the indicator routines are given.
bool IsUsablePeriod(float value);

// The number in a parameter text: blanks around it allowed, "." as the decimal point, an optional
// sign; the float nearest to its decimal value. Nothing when the text is not a number.
std::optional<float> ParamNumber(std::string_view text);

// The same for a period: only a whole number from 1 to 300.
std::optional<float> ParamPeriod(std::string_view text);

// Why the parameter texts of a run cannot be used.
struct ParameterProblem {
  Parameter parameter;
  std::string text;   // as typed
  bool not_a_number;  // false: a number, but not a whole number of bars from 1 to 300
};

// The first unusable text, in the order of the boxes: a text that is not a number, or a period the
// run will use that is not a whole number from 1 to 300 (the volume-ratio period always, for the
// results column; the other periods when their criterion is ticked).
std::optional<ParameterProblem> FindParameterProblem(const ScreeningSettings& settings);

// The problem as the command line says it, naming the criterion's caption and the box.
std::string DescribeParameterProblem(const ParameterProblem& problem);

// Converts the parameter texts into CriteriaParams before a run; fails with the first problem.
StatusOr<CriteriaParams> ConvertCriteriaParams(const ScreeningSettings& settings);

}  // namespace korvane
