#include "app/window/backtest_text.h"

#include <QRegularExpression>
#include <algorithm>

#include "app/window/chart_painting.h"
#include "app/window/settings_summary.h"
#include "base/series.h"
#include "screening/screen_record.h"

namespace korvane {
namespace {

const QString kNone = QStringLiteral("－");

TextCell Caption(QString text) { return {std::move(text), std::nullopt}; }
TextCell Count(int count) { return {QString::number(count), count}; }
TextCell Percent(std::optional<double> fraction) {
  if (!fraction) return Caption(kNone);
  return {PercentText(*fraction), *fraction};
}

QString HoldText(int hold) { return QStringLiteral("%1日").arg(hold); }

}  // namespace

QString BacktestCriteriaText(const ScreeningSettings& settings) {
  QStringList criteria;
  for (const ScreenCriterionRecord& c : ScreenRecordOf(settings, 0, 0).criteria) {
    criteria << QString::fromStdString(c.caption) +
                    (c.condition_ja.empty()
                         ? QString()
                         : QStringLiteral("：") + QString::fromStdString(c.condition_ja));
  }
  return QStringLiteral("検索条件　%1　　検索銘柄　%2")
      .arg(criteria.isEmpty() ? QStringLiteral("（なし）") : criteria.join(QStringLiteral(" ／ ")),
           UniverseText(settings.universe));
}

std::optional<std::vector<int>> ParseHoldText(const QString& text) {
  QString plain = text.normalized(QString::NormalizationForm_KC);
  plain.replace(QChar(0x3001), QChar(','));  // 、
  const QStringList items =
      plain.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
  std::vector<int> holds;
  for (const QString& item : items) {
    bool number = false;
    const int hold = item.toInt(&number);
    if (!number || hold < 1 || hold >= kBarCount ||
        std::find(holds.begin(), holds.end(), hold) != holds.end()) {
      return std::nullopt;
    }
    holds.push_back(hold);
  }
  if (holds.empty()) return std::nullopt;
  return holds;
}

QString PercentText(double fraction) {
  QString text = QString::number(fraction * 100, 'f', 2);
  if (text == QStringLiteral("-0.00")) text = QStringLiteral("0.00");
  return text + QStringLiteral("%");
}

QString SignedPercentText(double fraction) {
  const QString text = PercentText(fraction);
  return text.startsWith('-') || text == QStringLiteral("0.00%") ? text
                                                                 : QStringLiteral("+") + text;
}

TextTable BacktestOverviewTable(const BacktestSummary& summary) {
  TextTable table;
  table.header = QStringList{QStringLiteral("項目"), QStringLiteral("値")};
  const auto row = [&table](const QString& caption, TextCell cell) {
    table.rows.push_back({Caption(caption), std::move(cell)});
  };
  row(QStringLiteral("対象期間"),
      Caption(summary.dates == 0 ? kNone
                                 : QStringLiteral("%1～%2").arg(ChartDateText(summary.first_date),
                                                                ChartDateText(summary.last_date))));
  row(QStringLiteral("対象日数"), Count(summary.dates));
  row(QStringLiteral("該当数"), Count(summary.hits));
  row(QStringLiteral("1日あたり該当数（平均）"),
      {QString::number(summary.hits_per_date_mean, 'f', 2), summary.hits_per_date_mean});
  row(QStringLiteral("1日あたり該当数（最小）"), Count(summary.hits_per_date_min));
  row(QStringLiteral("1日あたり該当数（最大）"), Count(summary.hits_per_date_max));
  return table;
}

TextTable BacktestReturnsTable(const BacktestSummary& summary) {
  TextTable table;
  table.header = QStringList{QStringLiteral("保有期間"), QStringLiteral("対象"),
                             QStringLiteral("件数"),     QStringLiteral("平均リターン"),
                             QStringLiteral("中央値"),   QStringLiteral("上昇率")};
  for (const HoldSummary& hold : summary.holds) {
    const auto row = [&](const QString& group, const ReturnStats& stats) {
      const auto some = [&stats](double value) {
        return stats.count > 0 ? std::optional(value) : std::nullopt;
      };
      table.rows.push_back({Caption(HoldText(hold.hold)), Caption(group), Count(stats.count),
                            Percent(some(stats.mean)), Percent(some(stats.median)),
                            Percent(some(stats.positive_share))});
    };
    row(QStringLiteral("該当銘柄"), hold.hits);
    row(QStringLiteral("ベースライン"), hold.baseline);
    row(QStringLiteral("指数1001"), hold.reference);
  }
  return table;
}

TextTable BacktestMonthTable(const BacktestSummary& summary) {
  TextTable table;
  table.header =
      QStringList{QStringLiteral("月"), QStringLiteral("日数"), QStringLiteral("該当数")};
  for (const HoldSummary& hold : summary.holds) {
    // Two lines a caption: the columns stay as narrow as their numbers.
    table.header << QStringLiteral("該当\n%1").arg(HoldText(hold.hold))
                 << QStringLiteral("ベース\n%1").arg(HoldText(hold.hold));
  }
  for (const MonthSummary& month : summary.months) {
    std::vector<TextCell> row = {Caption(QStringLiteral("%1/%2")
                                             .arg(month.month / 100)
                                             .arg(month.month % 100, 2, 10, QLatin1Char('0'))),
                                 Count(month.dates), Count(month.hits)};
    for (size_t h = 0; h < month.hit_mean.size(); ++h) {
      row.push_back(Percent(month.hit_mean[h]));
      row.push_back(Percent(month.baseline_mean[h]));
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace korvane
