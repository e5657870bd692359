#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QPen>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

namespace korvane {

// The drawing pieces the results window's charts share: value scales, grid lines with labels on
// the right, a time axis along the bottom, polylines broken at gaps, and a legend that wraps. Each
// draws only what it is given.

inline const QColor kChartGrid(225, 225, 225);

// Maps a value range onto a vertical span of pixels (larger values higher).
struct ValueScale {
  double low = 0, high = 1;
  double top = 0, bottom = 1;
  double Y(double value) const {
    if (high <= low) return (top + bottom) / 2;
    return bottom - (value - low) / (high - low) * (bottom - top);
  }
  // The value at pixel row `y`.
  double Value(double y) const {
    if (bottom <= top) return low;
    return low + (bottom - y) / (bottom - top) * (high - low);
  }
};

// A round step (1, 2 or 5 times a power of ten) giving about `count` grid lines over `range`.
double GridStep(double range, int count);

// "2024/01/12".
QString ChartDateText(int32_t yyyymmdd);

// A share count for an axis: "8000", "12万", "1.5億".
QString ShareCountText(double shares);

// A polyline through the points whose `valid` is set, broken where it is not.
void DrawPolyline(QPainter& painter, const std::vector<QPointF>& points,
                  const std::vector<bool>& valid, const QPen& pen);

// Horizontal grid lines across `plot` at round values of `scale`, each labelled right of the plot:
// whole numbers where `whole_numbers` or the step is at least 1, followed by `suffix`; or the text
// `label` gives (none where it is empty). Lines outside `plot` get no label.
void DrawValueGrid(QPainter& painter, const QRectF& plot, const ValueScale& scale, int lines,
                   bool whole_numbers, const QString& suffix = QString());
void DrawLabelledValueGrid(QPainter& painter, const QRectF& plot, const ValueScale& scale,
                           int lines, const std::function<QString(double)>& label);

// A label of the time axis: its text and where it stands (left and right edges).
struct TimeLabel {
  size_t slot = 0;
  QString text;
  double left = 0, right = 0;
};

// The time axis of `dates` (YYYYMMDD, oldest first): its lines and labels go at each month change
// (labels "2024/1" in January, else "3"), or, where months lie closer than half a label is wide,
// only at each year change (labels "2024"). Year labels are placed first, then the others where
// they fit; a label that would overlap one placed or reach beyond `left`..`right` is dropped, so
// none overlap. `x` gives slot k's x.
struct TimeAxis {
  bool by_year = false;
  std::vector<TimeLabel> labels;  // in slot order
};
TimeAxis PlaceTimeLabels(const std::vector<int32_t>& dates, const std::function<double(size_t)>& x,
                         const QFontMetricsF& metrics, double left, double right);

// Vertical grid lines across `body` at the month (or year) changes of `dates`, with the labels of
// PlaceTimeLabels below `body`.
void DrawTimeAxis(QPainter& painter, const QRectF& body, const std::vector<int32_t>& dates,
                  const std::function<double(size_t)>& x);

// An entry of a chart's legend: a short line in its pen and its text.
struct LegendEntry {
  QColor colour;
  QString text;
  Qt::PenStyle style = Qt::SolidLine;
};

// Where the entries of a legend go within `width` pixels: the rows they take, each entry's left
// edge and row. An entry goes on the next row when it does not fit on the current one.
struct LegendLayout {
  int rows = 0;
  std::vector<double> left;
  std::vector<int> row;
};
LegendLayout LayOutLegend(const std::vector<LegendEntry>& entries, const QFontMetricsF& metrics,
                          double width);

// The body of a ChartFrame over `area` with `legend` in the chart font of `metrics`.
QRectF ChartFrameBody(const QRectF& area, const QFontMetricsF& metrics,
                      const std::vector<LegendEntry>& legend, const QString& widest_label);

// The frame the window's charts share. While it lives the painter draws in the 9-point chart font
// with antialiasing (restored when it goes); it draws `title` on the first line and the legend
// below it, on as many rows as it needs. The body is what remains of `area` less those lines, the
// value labels on the right (as wide as `widest_label`) and the time labels below.
class ChartFrame {
 public:
  ChartFrame(QPainter& painter, const QRectF& area, const QString& title,
             const std::vector<LegendEntry>& legend, const QString& widest_label);
  ~ChartFrame();
  ChartFrame(const ChartFrame&) = delete;
  ChartFrame& operator=(const ChartFrame&) = delete;

  const QFontMetricsF& metrics() const { return metrics_; }
  const QRectF& body() const { return body_; }
  // The middle of slot k when the body's width is shared by `count` equal slots.
  double SlotX(size_t k, size_t count) const {
    return body_.left() +
           (static_cast<double>(k) + 0.5) * body_.width() / static_cast<double>(count);
  }

 private:
  QPainter& painter_;
  QFontMetricsF metrics_;
  QRectF body_;
};

}  // namespace korvane
