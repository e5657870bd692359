#pragma once

#include <QColor>
#include <QFontMetricsF>
#include <QPen>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace korvane {

// The drawing pieces the results window's charts share: value scales, grid lines with labels on
// the right, month lines along the bottom, polylines broken at gaps, and a legend row. Each draws
// only what it is given.

inline const QColor kChartGrid(225, 225, 225);

// Maps a value range onto a vertical span of pixels (larger values higher).
struct ValueScale {
  double low = 0, high = 1;
  double top = 0, bottom = 1;
  double Y(double value) const {
    if (high <= low) return (top + bottom) / 2;
    return bottom - (value - low) / (high - low) * (bottom - top);
  }
};

// A round step (1, 2 or 5 times a power of ten) giving about `count` grid lines over `range`.
double GridStep(double range, int count);

// "2024/01/12".
QString ChartDateText(int32_t yyyymmdd);

// A polyline through the points whose `valid` is set, broken where it is not.
void DrawPolyline(QPainter& painter, const std::vector<QPointF>& points,
                  const std::vector<bool>& valid, const QPen& pen);

// Horizontal grid lines across `plot` at round values of `scale`, each labelled right of the plot
// (whole numbers where `whole_numbers` or the step is at least 1) followed by `suffix`.
void DrawValueGrid(QPainter& painter, const QRectF& plot, const ValueScale& scale, int lines,
                   bool whole_numbers, const QString& suffix = QString());

// A vertical grid line across `body` where the month changes between dates[k - 1] and dates[k]
// (YYYYMMDD), labelled below `body` with the month ("2024/1" in January); `x` gives slot k's x.
void DrawMonthLines(QPainter& painter, const QRectF& body, const std::vector<int32_t>& dates,
                    const std::function<double(size_t)>& x);

// A row of legend entries, a short line in the entry's pen and its text, left to right from
// (x, baseline).
class ChartLegend {
 public:
  ChartLegend(QPainter& painter, double x, double baseline);
  void Add(const QColor& colour, const QString& text, Qt::PenStyle style = Qt::SolidLine);

 private:
  QPainter& painter_;
  QFontMetricsF metrics_;
  double x_, baseline_;
};

// The frame the window's charts share. While it lives the painter draws in the 9-point chart font
// with antialiasing (restored when it goes); it draws `title` on the first line and leaves a
// legend row below it. The body is what remains of `area` less those two lines, the value labels on
// the right (as wide as `widest_label`) and the month labels below.
class ChartFrame {
 public:
  ChartFrame(QPainter& painter, const QRectF& area, const QString& title,
             const QString& widest_label);
  ~ChartFrame();
  ChartFrame(const ChartFrame&) = delete;
  ChartFrame& operator=(const ChartFrame&) = delete;

  ChartLegend& legend() { return *legend_; }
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
  std::optional<ChartLegend> legend_;
  QRectF body_;
};

}  // namespace korvane
