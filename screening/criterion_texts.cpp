#include "screening/criterion_texts.h"

#include <optional>

#include "screening/result_table.h"

namespace korvane {
namespace {

// Texts that stand in two places of the table.
constexpr std::string_view kPriceCrossRow = "株価が{1}日移動平均線を{上抜いた|下抜いた}";
constexpr std::string_view kUpperZoneCaption =
    "ボリンジャーバンド　＋３シグマと＋２シグマの間にある(25日移動平均線上向き)";
constexpr std::string_view kYearHighCaption = "１年間新高値更新銘柄";

// By Criterion.
constexpr std::array<CriterionText, kCriterionCount> kTexts = {{
    {"売買指数",
     "trading-index",
     "trading-index[=LOW..HIGH]",
     {"LOW", "HIGH"},
     "weekly trading index from {1} to {2}",
     "{1} to {2}",
     "{1}～{2}",
     "売買指数 {1}～{2}"},
    {"株価が日移動平均線を",
     "price-cross",
     "price-cross[=N][:up|:down]",
     {"N"},
     "",
     "close crosses its {1}-day average {upwards|downwards}",
     kPriceCrossRow,
     kPriceCrossRow},
    {"ゴールデンクロス",
     "golden-cross",
     "golden-cross[=SHORT,LONG]",
     {"SHORT", "LONG"},
     "",
     "{1}-day average crosses the {2}-day average upwards",
     "{1}日線が{2}日線を上抜いた",
     "ゴールデンクロス {1}日と{2}日"},
    {"デッドクロス",
     "dead-cross",
     "dead-cross[=SHORT,LONG]",
     {"SHORT", "LONG"},
     "",
     "{1}-day average crosses the {2}-day average downwards",
     "{1}日線が{2}日線を下抜いた",
     "デッドクロス {1}日と{2}日"},
    {"出来高増加",
     "volume",
     "volume[=NxM]",
     {"N", "M"},
     "volume at least {2} times the mean of the {1} days before",
     "at least {2} times the mean of the {1} days before",
     "{1}日平均の{2}倍以上",
     "出来高増加 {1}日平均の{2}倍以上"},
    {"ボリンジャーバンド[＋１シグマ]を陰線で",
     "bollinger-1sigma",
     "bollinger-1sigma",
     {},
     "a bearish bar at the +1 sigma band, by its tests (the two below)",
     "a bearish bar (open above close) {tests}",
     "陰線で{tests}",
     "ボリンジャーバンド[＋１シグマ]を陰線で {tests}"},
    {kUpperZoneCaption,
     "bollinger-2-3sigma",
     "bollinger-2-3sigma",
     {},
     "",
     "+2 sigma <= close < +3 sigma, the middle line rising on each of the last 5 days",
     "＋２シグマ ≦ 終値 ＜ ＋３シグマ、中心線が5日続けて上昇",
     kUpperZoneCaption},
    {"Tovinライン",
     "tovin",
     "tovin[=LOW..HIGH]",
     {"LOW", "HIGH"},
     "Tovin line from {1} to {2}",
     "{1} to {2}",
     "{1}～{2}",
     "Tovinライン {1}～{2}"},
    {kYearHighCaption,
     "year-high",
     "year-high",
     {},
     "",
     "close above the highest high of the past year",
     "終値が１年間の最高値を上回る",
     kYearHighCaption},
    {"押し目・逆張りチェック",
     "dip-check",
     "dip-check[=R,D,S][:LOW..HIGH][:gc|:dc]",
     {"R", "D", "S", "LOW", "HIGH"},
     "",
     "stochastics %D (range {1}, %D {2}, slow {3} bars) from {4} to {5}, crossing the slow line "
     "{upwards (gc)|downwards (dc)}",
     "%D({1}/{2}/{3}) {4}～{5}、スロー%Dを{上抜いた(GC)|下抜いた(DC)}",
     "押し目・逆張りチェック %D({1}/{2}/{3}) {4}～{5} {GC|DC}"},
}};

// By BandTest.
constexpr std::array<BandTestText, 2> kBandTestTexts = {{
    {"＋１シグマを下抜けた", "bollinger-below-1sigma", "that fell below +1 sigma"},
    {"＋１シグマと中心線の間にある", "bollinger-between-1sigma-mid",
     "between +1 sigma and the middle line"},
}};

bool TestTicked(const CriteriaSwitches& switches, BandTest test) {
  return test == BandTest::kFellBelowOneSigma ? switches.band_fell_below_one_sigma
                                              : switches.band_between_one_sigma_and_middle;
}

// The ticked tests of the +1 sigma criterion joined by `joint`; empty when none is ticked.
std::string TickedTests(const CriteriaSwitches& switches, bool english, std::string_view joint) {
  std::string text;
  for (const BandTest test : kBandTests) {
    if (!TestTicked(switches, test)) continue;
    if (!text.empty()) text += joint;
    text += english ? TextOf(test).condition : TextOf(test).caption;
  }
  return text;
}

// What fills the placeholders of a template.
struct Filling {
  const std::vector<std::string>* numbers = nullptr;  // {1} to {5}; nothing: left empty
  std::optional<CrossDirection> direction;            // nothing: "up or down"
  std::string_view tests;
};

// The template `text` with its placeholders filled.
std::string Fill(std::string_view text, const Filling& filling) {
  std::string out;
  while (!text.empty()) {
    const size_t open = text.find('{');
    out += text.substr(0, open);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('}', open);
    const std::string_view inside = text.substr(open + 1, close - open - 1);
    text.remove_prefix(close + 1);
    const size_t bar = inside.find('|');
    if (inside == "tests") {
      out += filling.tests;
    } else if (bar != std::string_view::npos) {
      const std::string_view up = inside.substr(0, bar), down = inside.substr(bar + 1);
      if (!filling.direction) {
        out += std::string(up) + " or " + std::string(down);
      } else {
        out += *filling.direction == CrossDirection::kUpward ? up : down;
      }
    } else if (filling.numbers != nullptr) {
      const size_t n = static_cast<size_t>(inside[0] - '1');
      if (n < filling.numbers->size()) out += (*filling.numbers)[n];
    }
  }
  return out;
}

std::optional<CrossDirection> DirectionOf(Criterion criterion, const CriteriaSwitches& switches) {
  switch (criterion) {
    case Criterion::kPriceCross:
      return switches.price_cross;
    case Criterion::kDipCheck:
      return switches.dip_cross;
    default:
      return std::nullopt;
  }
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

const CriterionText& TextOf(Criterion criterion) { return kTexts[static_cast<int>(criterion)]; }

const BandTestText& TextOf(BandTest test) { return kBandTestTexts[static_cast<int>(test)]; }

std::string_view CriterionCaption(Criterion criterion) { return TextOf(criterion).caption; }

std::vector<float> CriterionNumbers(Criterion criterion, const CriteriaParams& p) {
  switch (criterion) {
    case Criterion::kTradingIndex:
      return {p.trading_index.low, p.trading_index.high};
    case Criterion::kPriceCross:
      return {p.price_cross_period};
    case Criterion::kGoldenCross:
      return {p.golden_cross.short_period, p.golden_cross.long_period};
    case Criterion::kDeadCross:
      return {p.dead_cross.short_period, p.dead_cross.long_period};
    case Criterion::kVolumeIncrease:
      return {p.volume.period, p.volume.multiple};
    case Criterion::kTovin:
      return {p.tovin.low, p.tovin.high};
    case Criterion::kDipCheck:
      return {p.dip.range_period, p.dip.percent_d_period, p.dip.slow_period, p.dip.percent_d.low,
              p.dip.percent_d.high};
    case Criterion::kBandBearish:
    case Criterion::kBandUpperZone:
    case Criterion::kYearHigh:
      break;
  }
  return {};
}

ConditionTexts ConditionText(Criterion criterion, const std::vector<float>& numbers,
                             const CriteriaSwitches& switches) {
  const CriterionText& text = TextOf(criterion);
  std::vector<std::string> number_texts;
  for (const float number : numbers) number_texts.push_back(FormatFloatColumn(number));
  Filling filling{&number_texts, DirectionOf(criterion, switches), {}};
  if (criterion != Criterion::kBandBearish) {
    return {Fill(text.condition, filling), Fill(text.condition_ja, filling)};
  }
  // Without a test the criterion passes every stock.
  const std::string en = TickedTests(switches, true, ", or lies ");
  if (en.empty()) return {"no test chosen: passes", "条件の指定なし（合格）"};
  const std::string ja = TickedTests(switches, false, "、または");
  filling.tests = en;
  ConditionTexts out;
  out.en = Fill(text.condition, filling);
  filling.tests = ja;
  out.ja = Fill(text.condition_ja, filling);
  return out;
}

std::string RowText(Criterion criterion, const ScreeningSettings& settings) {
  std::vector<std::string> typed;
  for (const Parameter parameter : ParametersOf(criterion)) {
    typed.push_back(settings.parameters[parameter]);
  }
  std::string tests = TickedTests(settings.switches, false, "・");
  if (tests.empty()) tests = "（指定なし）";
  return Fill(TextOf(criterion).row, {&typed, DirectionOf(criterion, settings.switches), tests});
}

std::string HelpText(Criterion criterion) {
  const CriterionText& text = TextOf(criterion);
  std::vector<std::string> names;
  for (const std::string_view name : text.number_names) {
    if (!name.empty()) names.emplace_back(name);
  }
  return Fill(text.help.empty() ? text.condition : text.help, {&names, std::nullopt, {}});
}

std::vector<std::string> RowWords(Criterion criterion) {
  std::vector<std::string> words(1);
  std::string_view row = TextOf(criterion).row;
  while (!row.empty()) {
    const size_t open = row.find('{');
    words.back() += row.substr(0, open);
    if (open == std::string_view::npos) break;
    const size_t close = row.find('}', open);
    const std::string_view inside = row.substr(open + 1, close - open - 1);
    row.remove_prefix(close + 1);
    // A number is a box; the direction and the tests have controls of their own.
    if (inside.size() == 1 && inside[0] >= '1' && inside[0] <= '5') words.emplace_back();
  }
  for (std::string& word : words) word = std::string(TrimBlanks(word));
  return words;
}

std::vector<std::string> DirectionWords(Criterion criterion) {
  const std::string_view row = TextOf(criterion).row;
  const size_t bar = row.find('|');
  if (bar == std::string_view::npos) return {};
  const size_t open = row.rfind('{', bar), close = row.find('}', bar);
  return {std::string(row.substr(open + 1, bar - open - 1)),
          std::string(row.substr(bar + 1, close - bar - 1))};
}

}  // namespace korvane
