#include "screening/criteria_params.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

TEST(ConvertCriteriaParams, DesignValues) {
  auto params = ConvertCriteriaParams(ScreeningSettings{});
  ASSERT_TRUE(params.ok()) << params.status().message();
  const CriteriaParams expected = {0, 30, 5, 5, 25, 5, 1.3f, 0, 10, 5, 25, 9, 3, 3, 0, 20};
  EXPECT_EQ(*params, expected);
}

TEST(ConvertCriteriaParams, NumberTexts) {
  struct Case {
    const char* text;
    float value;
  };
  const Case cases[] = {{" 25", 25}, {"25 ", 25}, {"+1.5", 1.5f}, {"-3", -3}, {"0.1", 0.1f},
                        {".5", 0.5f}, {"1.3", 1.3f}, {"1e1", 10}};
  for (const Case& c : cases) {
    ScreeningSettings settings;
    settings.txtShuki[6] = c.text;
    auto params = ConvertCriteriaParams(settings);
    ASSERT_TRUE(params.ok()) << c.text << ": " << params.status().message();
    EXPECT_EQ((*params)[6], c.value) << c.text;
  }
}

TEST(ConvertCriteriaParams, TextThatIsNotANumberNamesTheBox) {
  struct Case {
    int box;
    const char* text;
    const char* named;
  };
  const Case cases[] = {
      {5, "abc", "\"出来高増加\" box 1 (txtShuki(5))"},
      {6, "1,3", "\"出来高増加\" box 2 (txtShuki(6))"},
      {0, "", "\"売買指数\" box 1 (txtShuki(0))"},
      {8, "１０", "\"Tovinライン\" box 2 (txtShuki(8))"},  // full-width digits
      {15, "2O", "\"押し目・逆張りチェック\" box 5 (txtShuki(15))"},
      {10, "- 5", "\"デッドクロス\" box 2 (txtShuki(10))"},
  };
  for (const Case& c : cases) {
    ScreeningSettings settings;  // nothing ticked: every text must still be a number
    settings.txtShuki[c.box] = c.text;
    auto params = ConvertCriteriaParams(settings);
    ASSERT_FALSE(params.ok()) << c.text;
    const std::string& message = params.status().message();
    EXPECT_NE(message.find(c.named), std::string::npos) << message;
    EXPECT_NE(message.find("\"" + std::string(c.text) + "\" is not a number"), std::string::npos)
        << message;
  }
}

TEST(ConvertCriteriaParams, PeriodsOfTickedCriteria) {
  struct Case {
    int criterion;  // -1: none ticked
    int box;
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {-1, 2, "0", true},     // criterion 1 not ticked: any number will do
      {1, 2, "0", false},
      {1, 2, "300", true},
      {1, 2, "301", false},
      {2, 3, "2.5", false},
      {2, 4, "-25", false},
      {3, 9, "0", false},
      {3, 10, "25.0", true},
      {-1, 5, "2.5", false},  // the volume-ratio column always uses box 5
      {-1, 5, "0", false},
      {4, 6, "0.5", true},    // a factor, not a period
      {9, 11, "0", false},
      {9, 13, "1", true},
      {-1, 13, "0", true},
      {7, 7, "-10", true},
  };
  for (const Case& c : cases) {
    ScreeningSettings settings;
    if (c.criterion >= 0) settings.chkKen[c.criterion] = 1;
    settings.txtShuki[c.box] = c.text;
    auto params = ConvertCriteriaParams(settings);
    EXPECT_EQ(params.ok(), c.ok) << "criterion " << c.criterion << " box " << c.box << " " << c.text;
    if (!params.ok()) {
      EXPECT_NE(params.status().message().find("txtShuki(" + std::to_string(c.box) + ")"),
                std::string::npos);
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
