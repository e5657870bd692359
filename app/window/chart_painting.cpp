#include "app/window/chart_painting.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "screening/screening_run.h"

namespace korvane {

double GridStep(double range, int count) {
  if (!(range > 0)) return 1;
  const double raw = range / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (raw <= factor * power) return factor * power;
  }
  return 10 * power;
}

QString ChartDateText(int32_t yyyymmdd) { return QString::fromStdString(StatusDateText(yyyymmdd)); }

void DrawPolyline(QPainter& painter, const std::vector<QPointF>& points,
                  const std::vector<bool>& valid, const QPen& pen) {
  QPainterPath path;
  bool drawing = false;
  for (size_t k = 0; k < points.size(); ++k) {
    if (!valid[k]) {
      drawing = false;
      continue;
    }
    if (drawing) {
      path.lineTo(points[k]);
    } else {
      path.moveTo(points[k]);
      drawing = true;
    }
  }
  painter.strokePath(path, pen);
}

void DrawValueGrid(QPainter& painter, const QRectF& plot, const ValueScale& scale, int lines,
                   bool whole_numbers, const QString& suffix) {
  const double step = GridStep(scale.high - scale.low, lines);
  const QFontMetricsF metrics(painter.font());
  for (double v = std::ceil(scale.low / step) * step; v <= scale.high; v += step) {
    const double y = scale.Y(v);
    painter.setPen(QPen(kChartGrid, 1));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(Qt::darkGray);
    // A value within rounding of zero is labelled 0, not -0 or 1e-15.
    const double shown = std::abs(v) < step * 1e-9 ? 0 : v;
    const QString label = whole_numbers || step >= 1 ? QString::number(shown, 'f', 0)
                                                     : QString::number(shown, 'g', 6);
    painter.drawText(QPointF(plot.right() + 4, y + metrics.ascent() / 2 - 1), label + suffix);
  }
}

void DrawMonthLines(QPainter& painter, const QRectF& body, const std::vector<int32_t>& dates,
                    const std::function<double(size_t)>& x) {
  const QFontMetricsF metrics(painter.font());
  int last_month = -1;
  for (size_t k = 0; k < dates.size(); ++k) {
    const int month = dates[k] / 100;
    if (month == last_month) continue;
    const bool first = last_month < 0;
    last_month = month;
    if (first) continue;
    painter.setPen(QPen(kChartGrid, 1));
    painter.drawLine(QPointF(x(k), body.top()), QPointF(x(k), body.bottom()));
    painter.setPen(Qt::darkGray);
    const QString label = month % 100 == 1 ? QStringLiteral("%1/%2").arg(month / 100).arg(1)
                                           : QString::number(month % 100);
    painter.drawText(
        QPointF(x(k) - metrics.horizontalAdvance(label) / 2, body.bottom() + metrics.ascent() + 3),
        label);
  }
}

ChartLegend::ChartLegend(QPainter& painter, double x, double baseline)
    : painter_(painter), metrics_(painter.font()), x_(x), baseline_(baseline) {}

void ChartLegend::Add(const QColor& colour, const QString& text, Qt::PenStyle style) {
  painter_.setPen(QPen(colour, 2, style));
  painter_.drawLine(QPointF(x_, baseline_ - metrics_.ascent() / 3),
                    QPointF(x_ + 18, baseline_ - metrics_.ascent() / 3));
  painter_.setPen(Qt::black);
  painter_.drawText(QPointF(x_ + 22, baseline_), text);
  x_ += 30 + metrics_.horizontalAdvance(text);
}

namespace {

QFont ChartFont(QPainter& painter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QFont font = painter.font();
  font.setPointSizeF(9);
  painter.setFont(font);
  return font;
}

}  // namespace

ChartFrame::ChartFrame(QPainter& painter, const QRectF& area, const QString& title,
                       const QString& widest_label)
    : painter_(painter), metrics_(ChartFont(painter)) {
  const double line = metrics_.height();
  painter.setPen(Qt::black);
  painter.drawText(QPointF(area.left() + 6, area.top() + metrics_.ascent() + 2), title);
  legend_.emplace(painter, area.left() + 6, area.top() + line + metrics_.ascent() + 4);
  const double right_axis = metrics_.horizontalAdvance(widest_label) + 8;
  const double top = area.top() + 2 * line + 10;
  body_ = QRectF(area.left() + 6, top, area.width() - 12 - right_axis,
                 area.bottom() - top - (line + 6));
}

ChartFrame::~ChartFrame() { painter_.restore(); }

}  // namespace korvane
