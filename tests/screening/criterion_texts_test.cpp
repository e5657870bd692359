#include "screening/criterion_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using C = Criterion;
using P = Parameter;

CriteriaSwitches Switches(CrossDirection price, CrossDirection dip, bool below, bool between) {
  CriteriaSwitches switches;
  switches.price_cross = price;
  switches.dip_cross = dip;
  switches.band_fell_below_one_sigma = below;
  switches.band_between_one_sigma_and_middle = between;
  return switches;
}

constexpr auto kUp = CrossDirection::kUpward;
constexpr auto kDown = CrossDirection::kDownward;

// Every template names exactly the numbers of its criterion's boxes, and the help names each of
// them as the flag's form does: a template with a number too many would print an empty place.
TEST(CriterionTexts, TemplatesNameTheBoxesOfTheirCriterion) {
  std::set<std::string_view> names;
  for (int k = 0; k < kCriterionCount; ++k) {
    const auto criterion = static_cast<Criterion>(k);
    const CriterionText& text = TextOf(criterion);
    SCOPED_TRACE(text.name);
    EXPECT_TRUE(names.insert(text.name).second) << "a flag name twice";
    EXPECT_TRUE(text.form.starts_with(text.name));
    const size_t boxes = ParametersOf(criterion).size();
    EXPECT_EQ(RowWords(criterion).size(), boxes + 1);
    for (size_t n = 0; n < text.number_names.size(); ++n) {
      EXPECT_EQ(!text.number_names[n].empty(), n < boxes) << "number " << n + 1;
      if (n < boxes) {
        EXPECT_NE(text.form.find(text.number_names[n]), std::string_view::npos);
      }
    }
    for (const std::string_view templ : {text.help, text.condition, text.condition_ja, text.row}) {
      for (size_t n = boxes + 1; n <= 5; ++n) {
        EXPECT_EQ(templ.find("{" + std::to_string(n) + "}"), std::string_view::npos) << templ;
      }
    }
  }
  for (const BandTest test : kBandTests) {
    EXPECT_TRUE(names.insert(TextOf(test).name).second) << TextOf(test).name;
  }
}

TEST(CriterionTexts, ParametersInTheOrderOfTheBoxes) {
  EXPECT_EQ(ParametersOf(C::kTradingIndex),
            (std::vector<P>{P::kTradingIndexLow, P::kTradingIndexHigh}));
  EXPECT_EQ(ParametersOf(C::kDeadCross), (std::vector<P>{P::kDeadCrossShort, P::kDeadCrossLong}));
  EXPECT_EQ(ParametersOf(C::kDipCheck),
            (std::vector<P>{P::kDipRangePeriod, P::kDipPercentDPeriod, P::kDipSlowPeriod,
                            P::kDipLow, P::kDipHigh}));
  EXPECT_TRUE(ParametersOf(C::kYearHigh).empty());
}

// What explain says a stock must meet, with the numbers written as the results file writes floats.
TEST(ConditionText, WithTheRunsNumbersDirectionAndTests) {
  const struct {
    Criterion criterion;
    std::vector<float> numbers;
    CriteriaSwitches switches;
    const char* en;
    const char* ja;
  } cases[] = {
      {C::kTradingIndex, {0, 30}, {}, "0 to 30", "0～30"},
      {C::kTradingIndex, {-0.5f, 12.25f}, {}, "-0.5 to 12.25", "-0.5～12.25"},
      {C::kPriceCross,
       {5},
       Switches(kUp, kUp, false, false),
       "close crosses its 5-day average upwards",
       "株価が5日移動平均線を上抜いた"},
      {C::kPriceCross,
       {13},
       Switches(kDown, kUp, false, false),
       "close crosses its 13-day average downwards",
       "株価が13日移動平均線を下抜いた"},
      {C::kGoldenCross,
       {5, 25},
       {},
       "5-day average crosses the 25-day average upwards",
       "5日線が25日線を上抜いた"},
      {C::kDeadCross,
       {3, 10},
       {},
       "3-day average crosses the 10-day average downwards",
       "3日線が10日線を下抜いた"},
      {C::kVolumeIncrease,
       {5, 1.3f},
       {},
       "at least 1.3 times the mean of the 5 days before",
       "5日平均の1.3倍以上"},
      {C::kBandBearish,
       {},
       Switches(kUp, kUp, true, true),
       "a bearish bar (open above close) that fell below +1 sigma, or lies between +1 sigma and "
       "the middle line",
       "陰線で＋１シグマを下抜けた、または＋１シグマと中心線の間にある"},
      {C::kBandBearish,
       {},
       Switches(kUp, kUp, true, false),
       "a bearish bar (open above close) that fell below +1 sigma",
       "陰線で＋１シグマを下抜けた"},
      {C::kBandBearish,
       {},
       Switches(kUp, kUp, false, true),
       "a bearish bar (open above close) between +1 sigma and the middle line",
       "陰線で＋１シグマと中心線の間にある"},
      {C::kBandBearish,
       {},
       Switches(kUp, kUp, false, false),
       "no test chosen: passes",
       "条件の指定なし（合格）"},
      {C::kBandUpperZone,
       {},
       {},
       "+2 sigma <= close < +3 sigma, the middle line rising on each of the last 5 days",
       "＋２シグマ ≦ 終値 ＜ ＋３シグマ、中心線が5日続けて上昇"},
      {C::kTovin, {-20, 20}, {}, "-20 to 20", "-20～20"},
      {C::kYearHigh,
       {},
       {},
       "close above the highest high of the past year",
       "終値が１年間の最高値を上回る"},
      {C::kDipCheck,
       {9, 3, 3, 0, 20},
       Switches(kDown, kUp, false, false),
       "stochastics %D (range 9, %D 3, slow 3 bars) from 0 to 20, crossing the slow line upwards "
       "(gc)",
       "%D(9/3/3) 0～20、スロー%Dを上抜いた(GC)"},
      {C::kDipCheck,
       {14, 3, 5, 0.1f, 99.9f},
       Switches(kUp, kDown, false, false),
       "stochastics %D (range 14, %D 3, slow 5 bars) from 0.1 to 99.9, crossing the slow line "
       "downwards (dc)",
       "%D(14/3/5) 0.1～99.9、スロー%Dを下抜いた(DC)"},
  };
  for (const auto& c : cases) {
    const ConditionTexts text = ConditionText(c.criterion, c.numbers, c.switches);
    EXPECT_EQ(text.en, c.en);
    EXPECT_EQ(text.ja, c.ja);
  }
}

TEST(ConditionText, NumbersOfTheRunsParameters) {
  auto params = ConvertCriteriaParams(ScreeningSettings{});
  ASSERT_TRUE(params.ok());
  EXPECT_EQ(CriterionNumbers(C::kVolumeIncrease, *params), (std::vector<float>{5, 1.3f}));
  EXPECT_EQ(CriterionNumbers(C::kDipCheck, *params), (std::vector<float>{9, 3, 3, 0, 20}));
  EXPECT_TRUE(CriterionNumbers(C::kYearHigh, *params).empty());
}

// The results window's line of each ticked criterion: the window's row with the texts as typed.
TEST(RowText, TheWindowsWordsWithTheTypedTexts) {
  ScreeningSettings typed;
  typed.parameters[P::kTradingIndexHigh] = "50";
  typed.parameters[P::kVolumeMultiple] = "1.30";  // as typed, not as a number
  typed.parameters[P::kTovinLow] = "-5";
  typed.switches.price_cross = kDown;
  typed.switches.dip_cross = kDown;
  ScreeningSettings below = typed, both = typed;
  below.switches.band_fell_below_one_sigma = true;
  both.switches.band_fell_below_one_sigma = true;
  both.switches.band_between_one_sigma_and_middle = true;
  const struct {
    Criterion criterion;
    const ScreeningSettings* settings;
    const char* line;
  } cases[] = {
      {C::kTradingIndex, &typed, "売買指数 0～50"},
      {C::kPriceCross, &typed, "株価が5日移動平均線を下抜いた"},
      {C::kGoldenCross, &typed, "ゴールデンクロス 5日と25日"},
      {C::kDeadCross, &typed, "デッドクロス 5日と25日"},
      {C::kVolumeIncrease, &typed, "出来高増加 5日平均の1.30倍以上"},
      {C::kBandBearish, &typed, "ボリンジャーバンド[＋１シグマ]を陰線で （指定なし）"},
      {C::kBandBearish, &below, "ボリンジャーバンド[＋１シグマ]を陰線で ＋１シグマを下抜けた"},
      {C::kBandBearish, &both,
       "ボリンジャーバンド[＋１シグマ]を陰線で ＋１シグマを下抜けた・＋１シグマと中心線の間にある"},
      {C::kBandUpperZone, &typed,
       "ボリンジャーバンド　＋３シグマと＋２シグマの間にある(25日移動平均線上向き)"},
      {C::kTovin, &typed, "Tovinライン -5～10"},
      {C::kYearHigh, &typed, "１年間新高値更新銘柄"},
      {C::kDipCheck, &typed, "押し目・逆張りチェック %D(9/3/3) 0～20 DC"},
  };
  for (const auto& c : cases) EXPECT_EQ(RowText(c.criterion, *c.settings), c.line);
}

// The command line's help names the numbers as the flag's form writes them.
TEST(HelpText, NumbersNamedAsTheFlagWritesThem) {
  const struct {
    Criterion criterion;
    const char* help;
  } cases[] = {
      {C::kTradingIndex, "weekly trading index from LOW to HIGH"},
      {C::kPriceCross, "close crosses its N-day average upwards or downwards"},
      {C::kGoldenCross, "SHORT-day average crosses the LONG-day average upwards"},
      {C::kDeadCross, "SHORT-day average crosses the LONG-day average downwards"},
      {C::kVolumeIncrease, "volume at least M times the mean of the N days before"},
      {C::kBandBearish, "a bearish bar at the +1 sigma band, by its tests (the two below)"},
      {C::kBandUpperZone,
       "+2 sigma <= close < +3 sigma, the middle line rising on each of the last 5 days"},
      {C::kTovin, "Tovin line from LOW to HIGH"},
      {C::kYearHigh, "close above the highest high of the past year"},
      {C::kDipCheck,
       "stochastics %D (range R, %D D, slow S bars) from LOW to HIGH, crossing the slow line "
       "upwards (gc) or downwards (dc)"},
  };
  for (const auto& c : cases) EXPECT_EQ(HelpText(c.criterion), c.help);
}

// The window lays out a row's words around its boxes, and its options from the direction words.
TEST(RowWords, TheWindowsLabelsAroundTheBoxes) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(RowWords(C::kTradingIndex), (Words{"売買指数", "～", ""}));
  EXPECT_EQ(RowWords(C::kPriceCross), (Words{"株価が", "日移動平均線を"}));
  EXPECT_EQ(RowWords(C::kGoldenCross), (Words{"ゴールデンクロス", "日と", "日"}));
  EXPECT_EQ(RowWords(C::kVolumeIncrease), (Words{"出来高増加", "日平均の", "倍以上"}));
  EXPECT_EQ(RowWords(C::kBandBearish), (Words{"ボリンジャーバンド[＋１シグマ]を陰線で"}));
  EXPECT_EQ(RowWords(C::kYearHigh), (Words{"１年間新高値更新銘柄"}));
  EXPECT_EQ(RowWords(C::kDipCheck), (Words{"押し目・逆張りチェック %D(", "/", "/", ")", "～", ""}));

  EXPECT_EQ(DirectionWords(C::kPriceCross), (Words{"上抜いた", "下抜いた"}));
  EXPECT_EQ(DirectionWords(C::kDipCheck), (Words{"GC", "DC"}));
  EXPECT_TRUE(DirectionWords(C::kGoldenCross).empty());
}

}  // namespace
}  // namespace korvane
