#include "screening/criteria_params.h"

#include <array>
#include <vector>

#include "base/number_text.h"

namespace korvane {
namespace {

struct BoxPlace {
  const char* caption;
  int box;
};

// The criterion row each parameter box sits in, and its place in the row.
constexpr std::array<BoxPlace, 16> kBoxPlaces = {{
    {"売買指数", 1},
    {"売買指数", 2},
    {"株価が", 1},
    {"ゴールデンクロス", 1},
    {"ゴールデンクロス", 2},
    {"出来高増加", 1},
    {"出来高増加", 2},
    {"Tovinライン", 1},
    {"Tovinライン", 2},
    {"デッドクロス", 1},
    {"デッドクロス", 2},
    {"押し目・逆張りチェック", 1},
    {"押し目・逆張りチェック", 2},
    {"押し目・逆張りチェック", 3},
    {"押し目・逆張りチェック", 4},
    {"押し目・逆張りチェック", 5},
}};

// The parameter boxes that hold periods, per criterion.
std::vector<int> PeriodBoxes(const ScreeningSettings& settings) {
  std::vector<int> boxes;
  if (settings.chkKen[1]) boxes.push_back(2);
  if (settings.chkKen[2]) boxes.insert(boxes.end(), {3, 4});
  boxes.push_back(5);
  if (settings.chkKen[3]) boxes.insert(boxes.end(), {9, 10});
  if (settings.chkKen[9]) boxes.insert(boxes.end(), {11, 12, 13});
  return boxes;
}

}  // namespace

std::string ParamBoxName(int n) {
  const BoxPlace& place = kBoxPlaces.at(n);
  return "\"" + std::string(place.caption) + "\" box " + std::to_string(place.box) + " (txtShuki(" +
         std::to_string(n) + "))";
}

std::optional<float> ParamNumber(std::string_view text) { return ParseFloat(text); }

std::optional<float> ParamPeriod(std::string_view text) {
  auto value = ParseFloat(text);
  if (!value || !IsUsablePeriod(*value)) return std::nullopt;
  return value;
}

StatusOr<CriteriaParams> ConvertCriteriaParams(const ScreeningSettings& settings) {
  CriteriaParams params{};
  for (int n = 0; n < static_cast<int>(settings.txtShuki.size()); ++n) {
    auto value = ParamNumber(settings.txtShuki[n]);
    if (!value) {
      return Status::Error("parameter " + ParamBoxName(n) + ": \"" + settings.txtShuki[n] +
                           "\" is not a number");
    }
    params[n] = *value;
  }
  for (int n : PeriodBoxes(settings)) {
    if (!IsUsablePeriod(params[n])) {
      return Status::Error("parameter " + ParamBoxName(n) + ": \"" + settings.txtShuki[n] +
                           "\" is not a period; a whole number from 1 to 300 is needed");
    }
  }
  return params;
}

}  // namespace korvane
