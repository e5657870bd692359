#include "app/window/chart_painting.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "screening/screening_run.h"

namespace korvane {
namespace {

// The least room between two time labels, and the least width of a month before months give way
// to years.
constexpr double kLabelGap = 6;
constexpr double kLegendLine = 18;   // the short line of a legend entry
constexpr double kLegendSpace = 30;  // the line, its gap to the text and the gap to the next entry

QString ValueText(double value, double step, bool whole_numbers, const QString& suffix) {
  // A value within rounding of zero is labelled 0, not -0 or 1e-15.
  const double shown = std::abs(value) < step * 1e-9 ? 0 : value;
  return (whole_numbers || step >= 1 ? QString::number(shown, 'f', 0)
                                     : QString::number(shown, 'g', 6)) +
         suffix;
}

QFont ChartFont(QPainter& painter) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QFont font = painter.font();
  font.setPointSizeF(9);
  painter.setFont(font);
  return font;
}

}  // namespace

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

QString ShareCountText(double shares) {
  const double magnitude = std::abs(shares);
  if (magnitude >= 1e8) return QString::number(shares / 1e8, 'g', 4) + QStringLiteral("億");
  if (magnitude >= 1e4) return QString::number(shares / 1e4, 'g', 4) + QStringLiteral("万");
  return QString::number(shares, 'f', 0);
}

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
  DrawLabelledValueGrid(painter, plot, scale, lines, [step, whole_numbers, suffix](double value) {
    return ValueText(value, step, whole_numbers, suffix);
  });
}

void DrawLabelledValueGrid(QPainter& painter, const QRectF& plot, const ValueScale& scale,
                           int lines, const std::function<QString(double)>& label) {
  const double step = GridStep(scale.high - scale.low, lines);
  const QFontMetricsF metrics(painter.font());
  for (double v = std::ceil(scale.low / step) * step; v <= scale.high; v += step) {
    const double y = scale.Y(v);
    painter.setPen(QPen(kChartGrid, 1));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    const QString text = label(v);
    if (text.isEmpty() || y < plot.top() - 0.5 || y > plot.bottom() + 0.5) continue;
    painter.setPen(Qt::darkGray);
    painter.drawText(QPointF(plot.right() + 4, y + metrics.ascent() / 2 - 1), text);
  }
}

TimeAxis PlaceTimeLabels(const std::vector<int32_t>& dates, const std::function<double(size_t)>& x,
                         const QFontMetricsF& metrics, double left, double right) {
  struct Change {
    size_t slot;
    bool year;
  };
  std::vector<Change> months;
  for (size_t k = 1; k < dates.size(); ++k) {
    if (dates[k] / 100 == dates[k - 1] / 100) continue;
    months.push_back({k, dates[k] / 10000 != dates[k - 1] / 10000});
  }
  // Months while a month is wider than its label, else years alone.
  const double month_width = metrics.horizontalAdvance(QStringLiteral("2024/12")) + kLabelGap;
  const bool by_month =
      months.size() < 2 || (right - left) / static_cast<double>(months.size()) >= month_width / 2;
  std::vector<TimeLabel> candidates;
  for (const Change& change : months) {
    if (!by_month && !change.year) continue;
    const int32_t date = dates[change.slot];
    const QString text = !change.year ? QString::number(date / 100 % 100)
                         : by_month   ? QStringLiteral("%1/%2").arg(date / 10000).arg(1)
                                      : QString::number(date / 10000);
    const double width = metrics.horizontalAdvance(text);
    const double centre = x(change.slot);
    candidates.push_back({change.slot, text, centre - width / 2, centre + width / 2});
  }
  // Years first, then the other months, each from the left.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&dates](const TimeLabel& a, const TimeLabel& b) {
                     const bool ay = dates[a.slot] / 10000 != dates[a.slot - 1] / 10000;
                     const bool by = dates[b.slot] / 10000 != dates[b.slot - 1] / 10000;
                     return ay && !by;
                   });
  TimeAxis axis;
  axis.by_year = !by_month;
  std::vector<TimeLabel>& placed = axis.labels;
  for (const TimeLabel& label : candidates) {
    if (label.left < left || label.right > right) continue;
    const bool overlaps = std::any_of(placed.begin(), placed.end(), [&label](const TimeLabel& p) {
      return label.left < p.right + kLabelGap && p.left < label.right + kLabelGap;
    });
    if (!overlaps) placed.push_back(label);
  }
  std::sort(placed.begin(), placed.end(),
            [](const TimeLabel& a, const TimeLabel& b) { return a.slot < b.slot; });
  return axis;
}

void DrawTimeAxis(QPainter& painter, const QRectF& body, const std::vector<int32_t>& dates,
                  const std::function<double(size_t)>& x) {
  const QFontMetricsF metrics(painter.font());
  const TimeAxis axis = PlaceTimeLabels(dates, x, metrics, body.left(), body.right() + 40);
  painter.setPen(QPen(kChartGrid, 1));
  for (size_t k = 1; k < dates.size(); ++k) {
    const bool changed = axis.by_year ? dates[k] / 10000 != dates[k - 1] / 10000
                                      : dates[k] / 100 != dates[k - 1] / 100;
    if (changed) painter.drawLine(QPointF(x(k), body.top()), QPointF(x(k), body.bottom()));
  }
  painter.setPen(Qt::darkGray);
  for (const TimeLabel& label : axis.labels) {
    painter.drawText(QPointF(label.left, body.bottom() + metrics.ascent() + 3), label.text);
  }
}

LegendLayout LayOutLegend(const std::vector<LegendEntry>& entries, const QFontMetricsF& metrics,
                          double width) {
  LegendLayout layout;
  double x = 0;
  int row = 0;
  for (size_t k = 0; k < entries.size(); ++k) {
    const double entry = kLegendSpace + metrics.horizontalAdvance(entries[k].text);
    if (x > 0 && x + entry - kLegendSpace + kLegendLine + 4 > width) {
      ++row;
      x = 0;
    }
    layout.left.push_back(x);
    layout.row.push_back(row);
    x += entry;
  }
  layout.rows = entries.empty() ? 0 : row + 1;
  return layout;
}

QRectF ChartFrameBody(const QRectF& area, const QFontMetricsF& metrics,
                      const std::vector<LegendEntry>& legend, const QString& widest_label) {
  const double line = metrics.height();
  const int rows = std::max(LayOutLegend(legend, metrics, area.width() - 12).rows, 1);
  const double right_axis = metrics.horizontalAdvance(widest_label) + 8;
  const double top = area.top() + (1 + rows) * line + 10;
  return QRectF(area.left() + 6, top, area.width() - 12 - right_axis,
                area.bottom() - top - (line + 6));
}

ChartFrame::ChartFrame(QPainter& painter, const QRectF& area, const QString& title,
                       const std::vector<LegendEntry>& legend, const QString& widest_label)
    : painter_(painter), metrics_(ChartFont(painter)) {
  const double line = metrics_.height();
  const double left = area.left() + 6;
  painter.setPen(Qt::black);
  painter.drawText(QPointF(left, area.top() + metrics_.ascent() + 2), title);

  const LegendLayout layout = LayOutLegend(legend, metrics_, area.width() - 12);
  for (size_t k = 0; k < legend.size(); ++k) {
    const double x = left + layout.left[k];
    const double baseline = area.top() + (layout.row[k] + 1) * line + metrics_.ascent() + 4;
    painter.setPen(QPen(legend[k].colour, 2, legend[k].style));
    painter.drawLine(QPointF(x, baseline - metrics_.ascent() / 3),
                     QPointF(x + kLegendLine, baseline - metrics_.ascent() / 3));
    painter.setPen(Qt::black);
    painter.drawText(QPointF(x + kLegendLine + 4, baseline), legend[k].text);
  }

  body_ = ChartFrameBody(area, metrics_, legend, widest_label);
}

ChartFrame::~ChartFrame() { painter_.restore(); }

}  // namespace korvane
