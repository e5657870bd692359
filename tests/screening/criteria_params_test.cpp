#include "screening/criteria_params.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

TEST(ConvertCriteriaParams, DesignValues) {
  auto params = ConvertCriteriaParams(ScreeningSettings{});
  ASSERT_TRUE(params.ok()) << params.status().message();
  CriteriaParams expected;
  expected.trading_index = {0, 30};
  expected.price_cross_period = 5;
  expected.golden_cross = {5, 25};
  expected.volume = {5, 1.3f};
  expected.tovin = {0, 10};
  expected.dead_cross = {5, 25};
  expected.dip = {9, 3, 3, {0, 20}};
  EXPECT_EQ(*params, expected);
}

TEST(ConvertCriteriaParams, NumberTexts) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {{" 25", 25},   {"25 ", 25},  {"+1.5", 1.5f}, {"-3", -3},
                        {"0.1", 0.1f}, {".5", 0.5f}, {"1.3", 1.3f},  {"1e1", 10}};
  for (const Case& c : cases) {
    ScreeningSettings settings;
    settings.parameters[Parameter::kVolumeMultiple] = c.text;
    auto params = ConvertCriteriaParams(settings);
    ASSERT_TRUE(params.ok()) << c.text << ": " << params.status().message();
    EXPECT_EQ(params->volume.multiple, c.value) << c.text;
  }
}

TEST(ConvertCriteriaParams, TextThatIsNotANumberNamesTheBox) {
  struct Case {
    Parameter box;
    const char* text;
    const char* named;
  };
  const Case cases[] = {
      {Parameter::kVolumePeriod, "abc", "\"出来高増加\" box 1"},
      {Parameter::kVolumeMultiple, "1,3", "\"出来高増加\" box 2"},
      {Parameter::kTradingIndexLow, "", "\"売買指数\" box 1"},
      {Parameter::kTovinHigh, "１０", "\"Tovinライン\" box 2"},  // full-width digits
      {Parameter::kDipHigh, "2O", "\"押し目・逆張りチェック\" box 5"},
      {Parameter::kDeadCrossLong, "- 5", "\"デッドクロス\" box 2"},
  };
  for (const Case& c : cases) {
    ScreeningSettings settings;  // nothing ticked: every text must still be a number
    settings.parameters[c.box] = c.text;
    auto params = ConvertCriteriaParams(settings);
    ASSERT_FALSE(params.ok()) << c.text;
    const std::string& message = params.status().message();
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
    EXPECT_NE(message.find("\"" + std::string(c.text) + "\" is not a number"), std::string::npos)
        << message;
    EXPECT_EQ(message.find("txtShuki"), std::string::npos) << message;
    const std::optional<ParameterProblem> problem = FindParameterProblem(settings);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->parameter, c.box);
    EXPECT_TRUE(problem->not_a_number);
  }
}

TEST(ConvertCriteriaParams, PeriodsOfTickedCriteria) {
  using C = Criterion;
  using P = Parameter;
  struct Case {
    int criterion;  // -1: none ticked
    P box;
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {-1, P::kPriceCrossPeriod, "0", true},  // criterion not ticked: any number will do
      {1, P::kPriceCrossPeriod, "0", false},
      {1, P::kPriceCrossPeriod, "300", true},
      {1, P::kPriceCrossPeriod, "301", false},
      {2, P::kGoldenCrossShort, "2.5", false},
      {2, P::kGoldenCrossLong, "-25", false},
      {3, P::kDeadCrossShort, "0", false},
      {3, P::kDeadCrossLong, "25.0", true},
      {-1, P::kVolumePeriod, "2.5", false},  // the volume-ratio column always uses it
      {-1, P::kVolumePeriod, "0", false},
      {4, P::kVolumeMultiple, "0.5", true},  // a factor, not a period
      {9, P::kDipRangePeriod, "0", false},
      {9, P::kDipSlowPeriod, "1", true},
      {-1, P::kDipSlowPeriod, "0", true},
      {7, P::kTovinLow, "-10", true},
  };
  for (const Case& c : cases) {
    ScreeningSettings settings;
    if (c.criterion >= 0) settings.switches.Tick(static_cast<C>(c.criterion));
    settings.parameters[c.box] = c.text;
    auto params = ConvertCriteriaParams(settings);
    EXPECT_EQ(params.ok(), c.ok) << "criterion " << c.criterion << " box "
                                 << static_cast<int>(c.box) << " " << c.text;
    if (!params.ok()) {
      EXPECT_NE(params.status().message().find(ParameterName(c.box)), std::string::npos);
      EXPECT_NE(params.status().message().find("whole number from 1 to 300"), std::string::npos);
    }
  }
}

TEST(ParamReads, NumberAndPeriod) {
  EXPECT_EQ(ParamNumber(" 12.5 "), 12.5f);
  EXPECT_EQ(ParamNumber("x"), std::nullopt);
  EXPECT_EQ(ParamPeriod(" 7"), 7.0f);
  EXPECT_EQ(ParamPeriod("7.5"), std::nullopt);
  EXPECT_EQ(ParamPeriod("0"), std::nullopt);
  EXPECT_EQ(ParamPeriod(""), std::nullopt);
}

}  // namespace
}  // namespace korvane
