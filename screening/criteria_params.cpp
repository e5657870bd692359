#include "screening/criteria_params.h"

#include <cmath>

#include "base/message_text.h"
#include "base/number_text.h"
#include "base/series.h"

namespace korvane {

bool IsUsablePeriod(float value) {
  return value >= 1 && value <= kBarCount && std::floor(value) == value;
}

std::optional<float> ParamNumber(std::string_view text) { return ParseFloat(text); }

std::optional<float> ParamPeriod(std::string_view text) {
  auto value = ParseFloat(text);
  if (!value || !IsUsablePeriod(*value)) return std::nullopt;
  return value;
}

std::optional<ParameterProblem> FindParameterProblem(const ScreeningSettings& settings) {
  // Every text must be a number, whether or not its criterion is ticked.
  for (int n = 0; n < kParameterCount; ++n) {
    const auto parameter = static_cast<Parameter>(n);
    const std::string& text = settings.parameters[parameter];
    if (!ParamNumber(text)) return ParameterProblem{parameter, text, true};
  }
  for (int n = 0; n < kParameterCount; ++n) {
    const auto parameter = static_cast<Parameter>(n);
    const ParameterPlace place = PlaceOf(parameter);
    // The volume-ratio period serves the results column whether or not its criterion is ticked.
    const bool used =
        parameter == Parameter::kVolumePeriod || settings.switches.Ticked(place.criterion);
    const std::string& text = settings.parameters[parameter];
    if (place.period && used && !IsUsablePeriod(*ParamNumber(text))) {
      return ParameterProblem{parameter, text, false};
    }
  }
  return std::nullopt;
}

std::string DescribeParameterProblem(const ParameterProblem& problem) {
  std::string message =
      "parameter " + ParameterName(problem.parameter) + ": " + QuoteText(problem.text);
  return message + (problem.not_a_number
                        ? " is not a number"
                        : " is not a period; a whole number from 1 to 300 is needed");
}

StatusOr<CriteriaParams> ConvertCriteriaParams(const ScreeningSettings& settings) {
  if (auto problem = FindParameterProblem(settings)) {
    return Status::Error(StatusKind::kInvalidArgument, DescribeParameterProblem(*problem));
  }
  const auto number = [&](Parameter p) { return *ParamNumber(settings.parameters[p]); };
  CriteriaParams params;
  params.trading_index = {number(Parameter::kTradingIndexLow),
                          number(Parameter::kTradingIndexHigh)};
  params.price_cross_period = number(Parameter::kPriceCrossPeriod);
  params.golden_cross = {number(Parameter::kGoldenCrossShort), number(Parameter::kGoldenCrossLong)};
  params.dead_cross = {number(Parameter::kDeadCrossShort), number(Parameter::kDeadCrossLong)};
  params.volume = {number(Parameter::kVolumePeriod), number(Parameter::kVolumeMultiple)};
  params.tovin = {number(Parameter::kTovinLow), number(Parameter::kTovinHigh)};
  params.dip = {number(Parameter::kDipRangePeriod),
                number(Parameter::kDipPercentDPeriod),
                number(Parameter::kDipSlowPeriod),
                {number(Parameter::kDipLow), number(Parameter::kDipHigh)}};
  return params;
}

}  // namespace korvane
