#include "app/window/chart_pane.h"

#include <QPaintEvent>
#include <QPainter>

namespace korvane {

ChartPane::ChartPane(QSize size_hint, QSize minimum_size_hint, QWidget* parent)
    : QWidget(parent), size_hint_(size_hint), minimum_size_hint_(minimum_size_hint) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

void ChartPane::SetMessage(QString message) {
  ClearChart();
  title_.clear();
  message_ = std::move(message);
  update();
}

void ChartPane::ChartChanged(QString title) {
  title_ = std::move(title);
  message_.clear();
  update();
}

QImage ChartPane::Render(QSize size) const {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  Draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

void ChartPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Draw(painter, QRectF(rect()));
}

void ChartPane::Draw(QPainter& painter, const QRectF& area) const {
  if (HasChart()) {
    DrawChart(painter, area);
    return;
  }
  painter.setPen(Qt::darkGray);
  painter.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, message_);
}

}  // namespace korvane
