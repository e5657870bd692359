#include "app/window/chart_readout.h"

#include <cmath>

#include "app/window/chart_painting.h"
#include "screening/result_table.h"

namespace korvane {
namespace {

QString FloatText(double value) {
  return std::isfinite(value) ? QString::fromStdString(FormatFloatColumn(static_cast<float>(value)))
                              : QStringLiteral("－");
}

QString DateText(const StockChart& chart, int32_t date) {
  switch (chart.period) {
    case ChartPeriod::kWeekly:
      return QStringLiteral("%1 の週").arg(ChartDateText(date));
    case ChartPeriod::kMonthly:
      return QStringLiteral("%1/%2").arg(date / 10000).arg(date / 100 % 100, 2, 10, QChar('0'));
    case ChartPeriod::kDaily:
      break;
  }
  return ChartDateText(date);
}

// The trading index of the week bar `index` falls in: the first week whose last bar is at or
// after it.
double TradingIndexAt(const StockChart& chart, size_t index) {
  for (const ChartWeek& week : chart.weeks) {
    if (week.last_day >= static_cast<int>(index)) return week.trading_index;
  }
  return std::nan("");
}

}  // namespace

std::optional<ReadoutItem> ChartReadout::Item(const QString& label) const {
  for (const ReadoutItem& item : items) {
    if (item.label == label) return item;
  }
  return std::nullopt;
}

ChartReadout ReadOut(const StockChart& chart, size_t index) {
  const ChartBar& bar = chart.bars.at(index);
  ChartReadout readout;
  readout.index = index;
  readout.date = DateText(chart, bar.date);
  const auto add = [&readout](const QString& label, double value) {
    readout.items.push_back({label, value, FloatText(value)});
  };
  add(QStringLiteral("始値"), bar.open);
  add(QStringLiteral("高値"), bar.high);
  add(QStringLiteral("安値"), bar.low);
  add(QStringLiteral("終値"), bar.close);
  readout.items.push_back({QStringLiteral("出来高"), bar.volume,
                           std::isfinite(bar.volume)
                               ? QString::fromStdString(FormatDoubleColumn(bar.volume))
                               : QStringLiteral("－")});
  const QString unit = PeriodUnit(chart.period);
  const auto periods = [&unit](float period) {
    return QString::number(period, 'g', 6) + unit + QStringLiteral("平均");
  };
  add(periods(chart.averages.short_period), bar.short_average);
  add(periods(chart.averages.long_period), bar.long_average);
  add(QStringLiteral("中心線"), bar.middle);
  for (int s = 0; s < 3; ++s) {
    add(QStringLiteral("+%1σ").arg(s + 1), bar.upper[s]);
    add(QStringLiteral("-%1σ").arg(s + 1), bar.lower[s]);
  }
  add(QStringLiteral("売買指数"), TradingIndexAt(chart, index));
  return readout;
}

QString PeriodUnit(ChartPeriod period) {
  switch (period) {
    case ChartPeriod::kWeekly:
      return QStringLiteral("週");
    case ChartPeriod::kMonthly:
      return QStringLiteral("か月");
    case ChartPeriod::kDaily:
      break;
  }
  return QStringLiteral("日");
}

QString PeriodName(ChartPeriod period) {
  switch (period) {
    case ChartPeriod::kWeekly:
      return QStringLiteral("週足");
    case ChartPeriod::kMonthly:
      return QStringLiteral("月足");
    case ChartPeriod::kDaily:
      break;
  }
  return QStringLiteral("日足");
}

}  // namespace korvane
