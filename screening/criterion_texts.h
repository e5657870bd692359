#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "screening/criteria_params.h"
#include "screening/screening_settings.h"

namespace korvane {

// The words people read for each criterion, in one table that every front end reads: the window
// (its captions and rows), the results window (the settings line), explain (what a stock must
// meet), the backtest and the command line (flag names, help, captions).
//
// Texts with numbers are templates: "{1}" to "{5}" stand for the criterion's numbers in the order
// of its boxes (ParameterPlace::position), "{up|down}" for the words of its direction, the first
// for upwards (CriteriaSwitches::price_cross, dip_cross), and "{tests}" for the ticked tests of
// the +1 sigma criterion.

// The two tests of the +1 sigma criterion; it passes when either ticked test holds.
enum class BandTest {
  kFellBelowOneSigma,         // CriteriaSwitches::band_fell_below_one_sigma
  kBetweenOneSigmaAndMiddle,  // CriteriaSwitches::band_between_one_sigma_and_middle
};
inline constexpr std::array<BandTest, 2> kBandTests = {BandTest::kFellBelowOneSigma,
                                                       BandTest::kBetweenOneSigmaAndMiddle};

struct CriterionText {
  std::string_view caption;  // the window's caption: "出来高増加"
  std::string_view name;     // the short name: the command line's flag and JSON's "name": "volume"
  std::string_view form;     // the flag with its value, as the help writes it: "volume[=NxM]"
  std::array<std::string_view, 5> number_names;  // the numbers as `form` names them: "N", "M"
  std::string_view help;  // what the flag tests, naming its numbers; empty: the condition does
  // What a stock must meet, in English and in Japanese: "at least {2} times the mean of the {1}
  // days before", "{1}日平均の{2}倍以上".
  std::string_view condition, condition_ja;
  // The window's row, its numbers in their boxes: "出来高増加 {1}日平均の{2}倍以上".
  std::string_view row;
};

struct BandTestText {
  std::string_view caption;    // the window's check box: "＋１シグマを下抜けた"
  std::string_view name;       // the command line's flag: "bollinger-below-1sigma"
  std::string_view condition;  // English, after "a bearish bar": "that fell below +1 sigma"
};

const CriterionText& TextOf(Criterion criterion);
const BandTestText& TextOf(BandTest test);

// The caption of a criterion as the window labels it (UTF-8), e.g. "出来高増加".
std::string_view CriterionCaption(Criterion criterion);

// What a stock must meet, with the run's numbers written as the results file writes a float, and
// the chosen direction and tests: "at least 1.3 times the mean of the 5 days before",
// "5日平均の1.3倍以上". `numbers` holds the criterion's numbers in the order of its boxes.
struct ConditionTexts {
  std::string en, ja;
};
ConditionTexts ConditionText(Criterion criterion, const std::vector<float>& numbers,
                             const CriteriaSwitches& switches);

// The criterion's numbers from the run's parameters, in the order of its boxes.
std::vector<float> CriterionNumbers(Criterion criterion, const CriteriaParams& params);

// The window's row of a criterion with the texts typed in its boxes and the chosen direction and
// tests, as the results window lists the settings: "出来高増加 5日平均の1.3倍以上".
std::string RowText(Criterion criterion, const ScreeningSettings& settings);

// What a criterion's flag tests, its numbers named as in its form: "volume at least M times the
// mean of the N days before"; both directions: "upwards or downwards".
std::string HelpText(Criterion criterion);

// The words of the window's row around its boxes: the words before the first box, between each
// two and after the last (blanks around them removed; empty where nothing stands), without the
// direction and the tests: {"出来高増加", "日平均の", "倍以上"}. One more than there are boxes.
std::vector<std::string> RowWords(Criterion criterion);

// The two words of a criterion's direction as its row writes them, upwards first: {"上抜いた",
// "下抜いた"} and {"GC", "DC"}; empty for a criterion without a direction.
std::vector<std::string> DirectionWords(Criterion criterion);

}  // namespace korvane
