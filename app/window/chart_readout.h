#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "analysis/stock_chart.h"

namespace korvane {

// What the chart's crosshair reads out at one bar: the date, the prices, the volume and every
// indicator drawn, each with the value it shows (so that a test can hold it against the values
// the criteria compare) and its text. A value that is not there (NaN) reads "－".
struct ReadoutItem {
  QString label;  // "始値", "5日平均", "+2σ", "売買指数"
  double value = 0;
  QString text;  // the value as the explanation pane writes numbers
};
struct ChartReadout {
  size_t index = 0;  // into StockChart::bars
  QString date;      // "2026/12/11", "2026/12/12 の週", "2026/12"
  std::vector<ReadoutItem> items;
  // The item labelled `label`, or nothing.
  std::optional<ReadoutItem> Item(const QString& label) const;
};

// The readout of bar `index` of `chart` (which must hold it). The trading index is that of the
// week the bar falls in.
ChartReadout ReadOut(const StockChart& chart, size_t index);

// The unit of a chart's bars in Japanese: "日", "週", "か月".
QString PeriodUnit(ChartPeriod period);
// The name of a chart's period: "日足", "週足", "月足".
QString PeriodName(ChartPeriod period);

}  // namespace korvane
