#pragma once

#include <QString>
#include <vector>

#include "analysis/backtest_summary.h"
#include "app/window/chart_painting.h"
#include "app/window/chart_pane.h"

class QPainter;

namespace korvane {

// The legend of the chart: the hits and the baseline (every stock of the universe searched), each
// with its last value.
std::vector<LegendEntry> BacktestChartLegend(const std::vector<EquityPoint>& points);

// Draws the cumulative returns of a backtest into `area`: a title line, a legend with the last
// value of each line, the one-bar portfolio of each date's hits and the baseline (every stock of
// the universe) in percent over the screening dates, a zero line, month lines along the bottom.
// Draws only from `points`; reads nothing.
void DrawBacktestChart(QPainter& painter, const QRectF& area,
                       const std::vector<EquityPoint>& points, const QString& title);

// The chart pane of the backtest tab: the cumulative returns of the latest backtest, or a message.
class BacktestChartView : public ChartPane {
  Q_OBJECT

 public:
  explicit BacktestChartView(QWidget* parent = nullptr);

  void SetPoints(std::vector<EquityPoint> points, QString title);
  const std::vector<EquityPoint>& points() const { return points_; }

 protected:
  bool HasChart() const override { return !points_.empty(); }
  void DrawChart(QPainter& painter, const QRectF& area) const override;
  void ClearChart() override;

 private:
  std::vector<EquityPoint> points_;
};

}  // namespace korvane
