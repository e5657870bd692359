#pragma once

#include <QPointF>
#include <QString>
#include <array>
#include <optional>

#include "analysis/stock_chart.h"
#include "app/window/chart_painting.h"
#include "app/window/chart_pane.h"
#include "app/window/chart_readout.h"

class QPainter;

namespace korvane {

// Which bars of a chart are in view: the last `count` bars before the `from_end` last ones;
// `count` 0 shows every bar.
struct ChartRange {
  int count = 0;
  int from_end = 0;
  bool operator==(const ChartRange&) const = default;
};

// Where a stock chart draws in an area: the body below the title and legend, its three strips
// (prices, volume, trading index), the bars in view and the price scale over them.
struct StockChartLayout {
  QRectF body, price, volume, index;
  size_t first = 0, count = 0;  // the bars first .. first + count - 1 are in view
  ValueScale prices;
  // The middle of bar k (an index into StockChart::bars) and the bar at x, if one is in view.
  double X(size_t k) const;
  std::optional<size_t> BarAt(double x) const;
  double Slot() const { return count ? body.width() / static_cast<double>(count) : 0; }
};

// The legend of a chart: its averages, the bands and the screening date.
std::vector<LegendEntry> StockChartLegend(const StockChart& chart);

// The layout of `chart` in `area` with `range` in view, in the chart font of `metrics`.
StockChartLayout LayOutStockChart(const QRectF& area, const QFontMetricsF& metrics,
                                  const StockChart& chart, ChartRange range);

// Draws `chart` into `area` with `range` in view: a title line and a legend; the candles (red
// rising, blue falling) with the two moving averages and the Bollinger bands (middle line, ±1, ±2,
// ±3 sigma) and the last close labelled on the price axis; volume bars below with their axis; the
// weekly trading index (0 to 100) in its own strip; the bar of the screening date marked across all
// three by a dashed line. With `cursor`, a crosshair there and the readout of the bar under it.
// Draws only from `chart`; reads nothing.
void DrawStockChart(QPainter& painter, const QRectF& area, const StockChart& chart,
                    const QString& title, ChartRange range,
                    std::optional<QPointF> cursor = std::nullopt);

// The chart pane of the results window: the chart of the selected stock, or a message in its
// place. The wheel zooms around the bar under the mouse, dragging pans, a double-click shows the
// default range again; the range of each period stays when another stock's chart comes. Moving the
// mouse over the chart shows the crosshair and its readout.
class StockChartView : public ChartPane {
  Q_OBJECT

 public:
  explicit StockChartView(QWidget* parent = nullptr);

  void SetChart(StockChart chart, QString title);

  const std::optional<StockChart>& chart() const { return chart_; }
  // The range in view for the chart's period, and setting it (clamped to the chart's bars).
  ChartRange range() const;
  void SetRange(ChartRange range);
  // The default range of a period: the last 120 days, 104 weeks or 120 months.
  static ChartRange DefaultRange(ChartPeriod period);
  // The layout of the chart at the pane's size; the readout under the crosshair, if shown.
  StockChartLayout Layout() const;
  std::optional<ChartReadout> readout() const;

 signals:
  // The range in view has changed (zoom or pan).
  void RangeChanged();

 protected:
  bool HasChart() const override { return chart_.has_value(); }
  void DrawChart(QPainter& painter, const QRectF& area) const override;
  void ClearChart() override;

  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  ChartRange& CurrentRange();
  // Zooms by `factor` (below 1: fewer bars) keeping the bar at `x` where it is.
  void Zoom(double factor, double x);

  std::optional<StockChart> chart_;
  std::array<ChartRange, 3> ranges_;  // per period
  std::optional<QPointF> cursor_;
  // A drag in progress: where it started and the range then.
  std::optional<QPointF> drag_start_;
  ChartRange drag_range_;
};

}  // namespace korvane
