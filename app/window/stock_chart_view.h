#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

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
class StockChartView : public QWidget {
  Q_OBJECT

 public:
  explicit StockChartView(QWidget* parent = nullptr);

  void SetChart(StockChart chart, QString title);
  // Shows `message` instead of a chart.
  void SetMessage(QString message);

  const std::optional<StockChart>& chart() const { return chart_; }
  const QString& message() const { return message_; }

  // The pane as a picture of `size` pixels, on a white ground.
  QImage Render(QSize size) const;

  QSize sizeHint() const override { return {720, 520}; }
  QSize minimumSizeHint() const override { return {320, 260}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Draw(QPainter& painter, const QRectF& area) const;

  std::optional<StockChart> chart_;
  QString title_;
  QString message_;
};

}  // namespace korvane
