#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/settings/screening_settings.h"
#include "base/status.h"
#include "screening/criteria.h"

namespace korvane {

// How a person finds parameter box txtShuki(n): the caption of its criterion and the box's place in
// that row, e.g. "\"出来高増加\" box 1 (txtShuki(5))".
std::string ParamBoxName(int n);

// The number in a parameter text: blanks around it allowed, "." as the decimal point, an optional
// sign; the float nearest to its decimal value. Nothing when the text is not a number.
std::optional<float> ParamNumber(std::string_view text);

// The same for a period: only a whole number from 1 to 300.
std::optional<float> ParamPeriod(std::string_view text);

// Converts txtShuki(0) to txtShuki(15) into CriteriaParams before a run. Fails, naming the box and
// its text, when a text is not a number, or when a period the run will use is not a whole number
// from 1 to 300: txtShuki(5) always (the volume-ratio column), and the periods of the ticked
// criteria: 2 for criterion 1, 3 and 4 for criterion 2, 9 and 10 for criterion 3, 11 to 13 for
// criterion 9.
StatusOr<CriteriaParams> ConvertCriteriaParams(const ScreeningSettings& settings);

}  // namespace korvane
