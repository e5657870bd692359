#include "app/window/backtest_chart_view.h"

#include <QPainter>
#include <algorithm>

#include "app/window/backtest_text.h"
#include "app/window/chart_painting.h"

namespace korvane {
namespace {

const QColor kPortfolio(214, 39, 40);
const QColor kBaseline(31, 91, 180);

double Percent(double growth) { return (growth - 1) * 100; }

}  // namespace

std::vector<LegendEntry> BacktestChartLegend(const std::vector<EquityPoint>& points) {
  const EquityPoint last = points.empty() ? EquityPoint{} : points.back();
  // The baseline is every stock of the universe searched, whichever universe that is.
  return {
      {kPortfolio, QStringLiteral("該当銘柄 %1").arg(SignedPercentText(last.portfolio - 1))},
      {kBaseline, QStringLiteral("ベースライン（検索銘柄すべて） %1")
                      .arg(SignedPercentText(last.baseline - 1))},
  };
}

void DrawBacktestChart(QPainter& painter, const QRectF& area,
                       const std::vector<EquityPoint>& points, const QString& title) {
  ChartFrame frame(painter, area, title, BacktestChartLegend(points), QStringLiteral("-0000%"));

  const QRectF& plot = frame.body();
  painter.setPen(QPen(Qt::gray, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(plot);
  if (points.empty()) return;

  // The range holds both lines and zero.
  double low = 0, high = 0;
  for (const EquityPoint& p : points) {
    low = std::min({low, Percent(p.portfolio), Percent(p.baseline)});
    high = std::max({high, Percent(p.portfolio), Percent(p.baseline)});
  }
  const double margin = std::max((high - low) * 0.05, 0.5);
  const ValueScale scale{low - margin, high + margin, plot.top() + 2, plot.bottom() - 2};

  const auto x = [&](size_t k) { return frame.SlotX(k, points.size()); };
  std::vector<int32_t> dates(points.size());
  for (size_t k = 0; k < points.size(); ++k) dates[k] = points[k].date;
  DrawTimeAxis(painter, plot, dates, x);
  DrawValueGrid(painter, plot, scale, 6, false, QStringLiteral("%"));
  painter.setPen(QPen(Qt::darkGray, 1));
  painter.drawLine(QPointF(plot.left(), scale.Y(0)), QPointF(plot.right(), scale.Y(0)));

  std::vector<QPointF> path(points.size());
  const std::vector<bool> valid(points.size(), true);
  const auto draw = [&](double EquityPoint::*value, const QColor& colour) {
    for (size_t k = 0; k < points.size(); ++k) {
      path[k] = QPointF(x(k), scale.Y(Percent(points[k].*value)));
    }
    DrawPolyline(painter, path, valid, QPen(colour, 1.6));
  };
  draw(&EquityPoint::baseline, kBaseline);
  draw(&EquityPoint::portfolio, kPortfolio);
}

BacktestChartView::BacktestChartView(QWidget* parent)
    : ChartPane(QSize(720, 320), QSize(320, 200), parent) {}

void BacktestChartView::SetPoints(std::vector<EquityPoint> points, QString title) {
  points_ = std::move(points);
  ChartChanged(std::move(title));
}

void BacktestChartView::ClearChart() { points_.clear(); }

void BacktestChartView::DrawChart(QPainter& painter, const QRectF& area) const {
  DrawBacktestChart(painter, area, points_, title());
}

}  // namespace korvane
