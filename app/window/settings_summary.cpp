#include "app/window/settings_summary.h"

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
  const CriteriaSwitches& on = settings.switches;
  const auto p = [&settings](Parameter parameter) { return Text(settings.parameters[parameter]); };
  using C = Criterion;
  using P = Parameter;
  QStringList lines;
  if (on.Ticked(C::kTradingIndex)) {
    lines << QStringLiteral("売買指数 %1～%2").arg(p(P::kTradingIndexLow), p(P::kTradingIndexHigh));
  }
  if (on.Ticked(C::kPriceCross)) {
    lines << QStringLiteral("株価が%1日移動平均線を%2")
                 .arg(p(P::kPriceCrossPeriod), on.price_cross == CrossDirection::kUpward
                                                   ? QStringLiteral("上抜いた")
                                                   : QStringLiteral("下抜いた"));
  }
  if (on.Ticked(C::kGoldenCross)) {
    lines << QStringLiteral("ゴールデンクロス %1日と%2日")
                 .arg(p(P::kGoldenCrossShort), p(P::kGoldenCrossLong));
  }
  if (on.Ticked(C::kDeadCross)) {
    lines << QStringLiteral("デッドクロス %1日と%2日")
                 .arg(p(P::kDeadCrossShort), p(P::kDeadCrossLong));
  }
  if (on.Ticked(C::kVolumeIncrease)) {
    lines << QStringLiteral("出来高増加 %1日平均の%2倍以上")
                 .arg(p(P::kVolumePeriod), p(P::kVolumeMultiple));
  }
  if (on.Ticked(C::kBandBearish)) {
    QStringList tests;
    if (on.band_fell_below_one_sigma) tests << QStringLiteral("＋１シグマを下抜けた");
    if (on.band_between_one_sigma_and_middle)
      tests << QStringLiteral("＋１シグマと中心線の間にある");
    lines << QStringLiteral("ボリンジャーバンド[＋１シグマ]を陰線で %1")
                 .arg(tests.isEmpty() ? QStringLiteral("（指定なし）")
                                      : tests.join(QStringLiteral("・")));
  }
  if (on.Ticked(C::kBandUpperZone)) {
    lines << FromUtf8(CriterionCaption(C::kBandUpperZone));
  }
  if (on.Ticked(C::kTovin)) {
    lines << QStringLiteral("Tovinライン %1～%2").arg(p(P::kTovinLow), p(P::kTovinHigh));
  }
  if (on.Ticked(C::kYearHigh)) lines << QStringLiteral("１年間新高値更新銘柄");
  if (on.Ticked(C::kDipCheck)) {
    lines << QStringLiteral("押し目・逆張りチェック %D(%1/%2/%3) %4～%5 %6")
                 .arg(p(P::kDipRangePeriod), p(P::kDipPercentDPeriod), p(P::kDipSlowPeriod),
                      p(P::kDipLow), p(P::kDipHigh),
                      on.dip_cross == CrossDirection::kUpward ? QStringLiteral("GC")
                                                              : QStringLiteral("DC"));
  }
  return lines;
}

}  // namespace korvane
