#include "app/window/etched_frame.h"

#include <QPainter>

namespace korvane {

void EtchedFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor back = palette().color(QPalette::Window);
  painter.fillRect(rect(), back);

  const QFontMetrics metrics = fontMetrics();
  const int top = title().isEmpty() ? 0 : metrics.height() / 2;
  const QRect border = rect().adjusted(0, top, -1, -1);
  painter.setPen(back.darker(160));
  painter.drawRect(border.adjusted(0, 0, -1, -1));
  painter.setPen(back.lighter(150));
  painter.drawRect(border.adjusted(1, 1, 0, 0));

  if (!title().isEmpty()) {
    const QRect caption(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    painter.fillRect(caption, back);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter, title());
  }
}

}  // namespace korvane
