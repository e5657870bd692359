#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

namespace korvane {

// A white pane that draws a chart, or a message in its place; the results window's charts derive
// from it and say what they draw.
class ChartPane : public QWidget {
  Q_OBJECT

 public:
  // `size_hint` and `minimum_size_hint`: the pane's preferred and least sizes.
  ChartPane(QSize size_hint, QSize minimum_size_hint, QWidget* parent);

  // Shows `message` instead of the chart, which is let go.
  void SetMessage(QString message);
  const QString& message() const { return message_; }

  // The pane as a picture of `size` pixels, on a white ground.
  QImage Render(QSize size) const;

  QSize sizeHint() const override { return size_hint_; }
  QSize minimumSizeHint() const override { return minimum_size_hint_; }

 protected:
  // Whether there is a chart to draw, and draws it into `area`.
  virtual bool HasChart() const = 0;
  virtual void DrawChart(QPainter& painter, const QRectF& area) const = 0;
  // Lets the chart go (SetMessage).
  virtual void ClearChart() = 0;
  // Called by a derived class after it has taken a new chart, titled `title`: clears the message
  // and repaints.
  void ChartChanged(QString title);
  const QString& title() const { return title_; }

  void paintEvent(QPaintEvent* event) override;

 private:
  void Draw(QPainter& painter, const QRectF& area) const;

  QSize size_hint_, minimum_size_hint_;
  QString title_;
  QString message_;
};

}  // namespace korvane
