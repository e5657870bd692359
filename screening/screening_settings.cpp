#include "screening/screening_settings.h"

#include <algorithm>

#include "screening/criterion_texts.h"

namespace korvane {
namespace {

struct ParameterInfo {
  ParameterPlace place;
  const char* start_text;  // the box's text when the window starts
};

using C = Criterion;
constexpr std::array<ParameterInfo, kParameterCount> kParameters = {{
    {{C::kTradingIndex, 1, false}, "0"},
    {{C::kTradingIndex, 2, false}, "30"},
    {{C::kPriceCross, 1, true}, "5"},
    {{C::kGoldenCross, 1, true}, "5"},
    {{C::kGoldenCross, 2, true}, "25"},
    {{C::kVolumeIncrease, 1, true}, "5"},
    {{C::kVolumeIncrease, 2, false}, "1.3"},
    {{C::kTovin, 1, false}, "0"},
    {{C::kTovin, 2, false}, "10"},
    {{C::kDeadCross, 1, true}, "5"},
    {{C::kDeadCross, 2, true}, "25"},
    {{C::kDipCheck, 1, true}, "9"},
    {{C::kDipCheck, 2, true}, "3"},
    {{C::kDipCheck, 3, true}, "3"},
    {{C::kDipCheck, 4, false}, "0"},
    {{C::kDipCheck, 5, false}, "20"},
}};

}  // namespace

std::string UniverseName(const UniverseRequest& universe) {
  if (universe.choice < 0 || universe.choice >= kUniverseChoices) {
    return std::to_string(universe.choice);
  }
  std::string name = kUniverseNames[static_cast<size_t>(universe.choice)];
  if (universe.choice == kUniverseMyFund) name += ":" + universe.my_fund_text;
  return name;
}

TickWarnings WarningsOf(const CriteriaSwitches& switches) {
  TickWarnings warnings;
  warnings.no_criterion =
      std::none_of(switches.ticked.begin(), switches.ticked.end(), [](bool t) { return t; });
  warnings.band_without_test = switches.Ticked(Criterion::kBandBearish) &&
                               !switches.band_fell_below_one_sigma &&
                               !switches.band_between_one_sigma_and_middle;
  return warnings;
}

ParameterPlace PlaceOf(Parameter parameter) {
  return kParameters[static_cast<int>(parameter)].place;
}

std::vector<Parameter> ParametersOf(Criterion criterion) {
  std::vector<Parameter> parameters;
  for (int position = 1;; ++position) {
    const auto at = std::find_if(kParameters.begin(), kParameters.end(), [&](const auto& info) {
      return info.place.criterion == criterion && info.place.position == position;
    });
    if (at == kParameters.end()) return parameters;
    parameters.push_back(static_cast<Parameter>(at - kParameters.begin()));
  }
}

std::string ParameterName(Parameter parameter) {
  const ParameterPlace place = PlaceOf(parameter);
  return "\"" + std::string(CriterionCaption(place.criterion)) + "\" box " +
         std::to_string(place.position);
}

ParameterTexts::ParameterTexts() {
  for (int n = 0; n < kParameterCount; ++n) texts_[n] = kParameters[n].start_text;
}

}  // namespace korvane
