#include "app/window/settings_summary.h"

#include "screening/criterion_texts.h"

namespace korvane {
namespace {

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

QString FromUtf8(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString UniverseText(const UniverseRequest& universe) {
  if (universe.choice == kUniverseMyFund) {
    return QStringLiteral("マイファンド %1").arg(Text(universe.my_fund_text)).trimmed();
  }
  return FromUtf8(UniverseCaption(universe.choice));
}

QStringList CriteriaLines(const ScreeningSettings& settings) {
  QStringList lines;
  for (int k = 0; k < kCriterionCount; ++k) {
    const auto criterion = static_cast<Criterion>(k);
    if (settings.switches.Ticked(criterion)) lines << Text(RowText(criterion, settings));
  }
  return lines;
}

QStringList TickWarningLines(const CriteriaSwitches& switches) {
  const TickWarnings warnings = WarningsOf(switches);
  QStringList lines;
  if (warnings.no_criterion) {
    lines << QStringLiteral(
        "検索条件がひとつも選ばれていません。"
        "株価の履歴が足りる銘柄はすべて合格します。");
  }
  if (warnings.band_without_test) {
    lines << QStringLiteral(
                 "「%1」に「%2」「%3」のどちらも選ばれていないため、"
                 "この条件ではすべての銘柄が合格します。")
                 .arg(FromUtf8(CriterionCaption(Criterion::kBandBearish)),
                      FromUtf8(TextOf(BandTest::kFellBelowOneSigma).caption),
                      FromUtf8(TextOf(BandTest::kBetweenOneSigmaAndMiddle).caption));
  }
  return lines;
}

}  // namespace korvane
