#pragma once

#include <QString>
#include <optional>

#include "app/window/chart_pane.h"
#include "screening/stock_chart.h"

class QPainter;

namespace korvane {

// Draws `chart` into `area`: a title line; the daily candles (red rising, blue falling) with the
// two moving averages and the Bollinger bands (middle line, ±1, ±2, ±3 sigma); volume bars below;
// the weekly trading index (0 to 100) in its own strip; the screening date marked across all three
// by a dashed line. Draws only from `chart`; reads nothing.
void DrawStockChart(QPainter& painter, const QRectF& area, const StockChart& chart,
                    const QString& title);

// The chart pane of the results window: the chart of the selected stock, or a message in its place.
class StockChartView : public ChartPane {
  Q_OBJECT

 public:
  explicit StockChartView(QWidget* parent = nullptr);

  void SetChart(StockChart chart, QString title);

  const std::optional<StockChart>& chart() const { return chart_; }

 protected:
  bool HasChart() const override { return chart_.has_value(); }
  void DrawChart(QPainter& painter, const QRectF& area) const override;
  void ClearChart() override;

 private:
  std::optional<StockChart> chart_;
};

}  // namespace korvane
