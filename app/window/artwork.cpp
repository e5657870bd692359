#include "app/window/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/window/layout.h"

namespace korvane {
namespace {

struct Candle {
  double open, close, low, high;  // 0 (bottom) .. 1 (top) of the chart box
};

// Three candles climbing from lower left to upper right, the middle one a falling day.
constexpr Candle kCandles[] = {
    {0.22, 0.48, 0.12, 0.58},
    {0.58, 0.40, 0.32, 0.66},
    {0.50, 0.86, 0.44, 0.96},
};

void DrawCandles(QPainter& painter, const QRectF& box, const QColor& rising, const QColor& falling,
                 const QColor& wick) {
  const double slot = box.width() / 3.0;
  const double body = slot * 0.5;
  auto y = [&](double v) { return box.bottom() - v * box.height(); };
  for (int i = 0; i < 3; ++i) {
    const Candle& c = kCandles[i];
    const double centre = box.left() + slot * (i + 0.5);
    painter.setPen(QPen(wick, std::max(1.0, box.width() / 40.0)));
    painter.drawLine(QPointF(centre, y(c.low)), QPointF(centre, y(c.high)));
    const QRectF body_rect(QPointF(centre - body / 2, y(std::max(c.open, c.close))),
                           QPointF(centre + body / 2, y(std::min(c.open, c.close))));
    painter.fillRect(body_rect, c.close >= c.open ? rising : falling);
    painter.drawRect(body_rect);
  }
}

QPixmap DrawIconPixmap(int side) {
  QPixmap pixmap(side, side);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF tile(0.5, 0.5, side - 1.0, side - 1.0);
  QLinearGradient shade(tile.topLeft(), tile.bottomRight());
  shade.setColorAt(0, QColor(0, 192, 0));
  shade.setColorAt(1, QColor(0, 110, 0));
  painter.setPen(QPen(QColor(0, 70, 0), 1));
  painter.setBrush(shade);
  painter.drawRoundedRect(tile, side / 6.0, side / 6.0);
  const QRectF chart = tile.adjusted(side * 0.16, side * 0.14, -side * 0.16, -side * 0.14);
  DrawCandles(painter, chart, QColor(255, 255, 192), QColor(255, 128, 128), QColor(0, 40, 0));
  return pixmap;
}

}  // namespace

QPixmap DrawLogo(QSize size, double device_pixel_ratio) {
  QPixmap pixmap(size * device_pixel_ratio);
  pixmap.setDevicePixelRatio(device_pixel_ratio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);

  const QRectF frame(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
  QLinearGradient shade(frame.topLeft(), frame.bottomLeft());
  shade.setColorAt(0, QColor(255, 255, 224));
  shade.setColorAt(1, QColor(192, 240, 160));
  painter.setPen(QPen(QColor(0, 96, 0), 1));
  painter.setBrush(shade);
  const double radius = size.height() / 5.0;
  painter.drawRoundedRect(frame, radius, radius);

  const double chart_side = size.height() * 0.8;
  const QRectF chart(size.height() * 0.2, (size.height() - chart_side) / 2, chart_side, chart_side);
  DrawCandles(painter, chart, QColor(0, 160, 0), QColor(208, 48, 48), QColor(0, 64, 0));

  QFont font = GothicFont(true, 10, true);
  font.setPixelSize(std::max(8, static_cast<int>(size.height() * 0.58)));
  font.setItalic(true);
  font.setLetterSpacing(QFont::PercentageSpacing, 104);
  painter.setFont(font);
  painter.setPen(QColor(0, 96, 0));
  const QRectF text_box(chart.right() + size.height() * 0.2, 0,
                        size.width() - chart.right() - size.height() * 0.4, size.height());
  painter.drawText(text_box, Qt::AlignCenter, "Velmora");
  return pixmap;
}

QIcon DrawWindowIcon() {
  QIcon icon;
  for (int side : {16, 32, 48, 64}) icon.addPixmap(DrawIconPixmap(side));
  return icon;
}

}  // namespace korvane
