#include "screening/screening_settings.h"

namespace korvane {
namespace {

constexpr std::array<std::string_view, kCriterionCount> kCaptions = {
    "売買指数",
    "株価が日移動平均線を",
    "ゴールデンクロス",
    "デッドクロス",
    "出来高増加",
    "ボリンジャーバンド[＋１シグマ]を陰線で",
    "ボリンジャーバンド　＋３シグマと＋２シグマの間にある(25日移動平均線上向き)",
    "Tovinライン",
    "１年間新高値更新銘柄",
    "押し目・逆張りチェック",
};

constexpr std::array<const char*, kCriterionCount> kCriterionNames = {
    "trading-index",    "price-cross",        "golden-cross", "dead-cross", "volume",
    "bollinger-1sigma", "bollinger-2-3sigma", "tovin",        "year-high",  "dip-check",
};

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

std::string_view CriterionCaption(Criterion criterion) {
  return kCaptions[static_cast<int>(criterion)];
}

std::string UniverseName(const UniverseRequest& universe) {
  if (universe.choice < 0 || universe.choice >= kUniverseChoices) {
    return std::to_string(universe.choice);
  }
  std::string name = kUniverseNames[static_cast<size_t>(universe.choice)];
  if (universe.choice == kUniverseMyFund) name += ":" + universe.my_fund_text;
  return name;
}

std::string CriterionName(Criterion criterion) {
  return kCriterionNames[static_cast<size_t>(criterion)];
}

ParameterPlace PlaceOf(Parameter parameter) {
  return kParameters[static_cast<int>(parameter)].place;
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
