#include "app/window/stock_chart_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "screening/screening_run.h"

namespace korvane {
namespace {

const QColor kRising(214, 39, 40);
const QColor kFalling(31, 91, 180);
const QColor kShortAverage(230, 140, 0);
const QColor kLongAverage(30, 150, 60);
const QColor kBand(120, 80, 170);
const QColor kGrid(225, 225, 225);
const QColor kScreeningDate(200, 0, 0);
const QColor kTradingIndex(60, 60, 60);

bool Finite(double value) { return std::isfinite(value); }

// Maps a value range onto a vertical span of pixels (larger values higher).
struct Scale {
  double low = 0, high = 1;
  double top = 0, bottom = 1;
  double Y(double value) const {
    if (high <= low) return (top + bottom) / 2;
    return bottom - (value - low) / (high - low) * (bottom - top);
  }
};

// Round steps (1, 2, 5 times a power of ten) giving about `count` grid lines over the range.
double GridStep(double range, int count) {
  if (!(range > 0)) return 1;
  const double raw = range / count;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (raw <= factor * power) return factor * power;
  }
  return 10 * power;
}

QString DateText(int32_t yyyymmdd) { return QString::fromStdString(StatusDateText(yyyymmdd)); }

// A polyline through the finite values, broken where a value is NaN.
void DrawLine(QPainter& painter, const std::vector<QPointF>& points, const std::vector<bool>& valid,
              const QPen& pen) {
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

void DrawValueGrid(QPainter& painter, const QRectF& plot, const Scale& scale, int lines,
                   bool whole_numbers) {
  const double step = GridStep(scale.high - scale.low, lines);
  painter.setPen(QPen(kGrid, 1));
  const QFontMetricsF metrics(painter.font());
  for (double v = std::ceil(scale.low / step) * step; v <= scale.high; v += step) {
    const double y = scale.Y(v);
    painter.setPen(QPen(kGrid, 1));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(Qt::darkGray);
    const QString label =
        whole_numbers || step >= 1 ? QString::number(v, 'f', 0) : QString::number(v, 'g', 6);
    painter.drawText(QPointF(plot.right() + 4, y + metrics.ascent() / 2 - 1), label);
  }
}

}  // namespace

void DrawStockChart(QPainter& painter, const QRectF& area, const StockChart& chart,
                    const QString& title) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  QFont font = painter.font();
  font.setPointSizeF(9);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  const double line = metrics.height();

  // Title and legend.
  painter.setPen(Qt::black);
  painter.drawText(QPointF(area.left() + 6, area.top() + metrics.ascent() + 2), title);
  double legend_x = area.left() + 6;
  const double legend_y = area.top() + line + metrics.ascent() + 4;
  const auto legend = [&](const QColor& colour, const QString& text, Qt::PenStyle style) {
    painter.setPen(QPen(colour, 2, style));
    painter.drawLine(QPointF(legend_x, legend_y - metrics.ascent() / 3),
                     QPointF(legend_x + 18, legend_y - metrics.ascent() / 3));
    painter.setPen(Qt::black);
    painter.drawText(QPointF(legend_x + 22, legend_y), text);
    legend_x += 30 + metrics.horizontalAdvance(text);
  };
  const auto days = [](float period) { return QString::number(period, 'g', 6); };
  legend(kShortAverage, QStringLiteral("%1日移動平均").arg(days(chart.averages.short_period)),
         Qt::SolidLine);
  legend(kLongAverage, QStringLiteral("%1日移動平均").arg(days(chart.averages.long_period)),
         Qt::SolidLine);
  legend(kBand, QStringLiteral("ボリンジャーバンド(25日) ±1σ ±2σ ±3σ"), Qt::DashLine);
  legend(kScreeningDate, QStringLiteral("検索日 %1").arg(DateText(chart.screen_date)),
         Qt::DashLine);

  const double right_axis = metrics.horizontalAdvance(QStringLiteral("000000.0")) + 8;
  const double top = area.top() + 2 * line + 10;
  const double bottom_axis = line + 6;
  const QRectF body(area.left() + 6, top, area.width() - 12 - right_axis,
                    area.bottom() - top - bottom_axis);
  const double gap = 8;
  const double price_height = (body.height() - 2 * gap) * 0.62;
  const double volume_height = (body.height() - 2 * gap) * 0.16;
  const QRectF price(body.left(), body.top(), body.width(), price_height);
  const QRectF volume(body.left(), price.bottom() + gap, body.width(), volume_height);
  const QRectF index(body.left(), volume.bottom() + gap, body.width(),
                     body.bottom() - volume.bottom() - gap);

  painter.setPen(QPen(Qt::gray, 1));
  painter.setBrush(Qt::NoBrush);
  for (const QRectF& pane : {price, volume, index}) painter.drawRect(pane);

  const std::vector<ChartBar>& bars = chart.bars;
  if (bars.empty()) {
    painter.setPen(Qt::darkGray);
    painter.drawText(price, Qt::AlignCenter,
                     QStringLiteral("この銘柄には検索日までの価格データがありません。"));
    painter.restore();
    return;
  }

  const double slot = body.width() / static_cast<double>(bars.size());
  const auto x = [&](size_t k) { return body.left() + (static_cast<double>(k) + 0.5) * slot; };

  // Price range: the candles and the bands that have values.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  const auto take = [&](double v) {
    if (Finite(v) && v != 0) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  };
  for (const ChartBar& bar : bars) {
    take(bar.low);
    take(bar.high);
    for (int s = 0; s < 3; ++s) {
      take(bar.upper[s]);
      take(bar.lower[s]);
    }
    take(bar.short_average);
    take(bar.long_average);
  }
  if (!(low <= high)) low = 0, high = 1;
  const double margin = std::max((high - low) * 0.04, std::abs(high) * 0.005);
  const Scale prices{low - margin, high + margin, price.top() + 2, price.bottom() - 2};

  // Month lines and labels along the bottom.
  painter.setPen(QPen(kGrid, 1));
  int last_month = -1;
  for (size_t k = 0; k < bars.size(); ++k) {
    const int month = bars[k].date / 100;
    if (month == last_month) continue;
    const bool first = last_month < 0;
    last_month = month;
    if (first) continue;
    painter.setPen(QPen(kGrid, 1));
    painter.drawLine(QPointF(x(k), body.top()), QPointF(x(k), body.bottom()));
    painter.setPen(Qt::darkGray);
    const QString label = month % 100 == 1 ? QStringLiteral("%1/%2").arg(month / 100).arg(1)
                                           : QString::number(month % 100);
    painter.drawText(
        QPointF(x(k) - metrics.horizontalAdvance(label) / 2, body.bottom() + metrics.ascent() + 3),
        label);
  }
  DrawValueGrid(painter, price, prices, 6, false);

  // Bollinger bands: the ±3 sigma area faintly filled, the lines over it.
  std::vector<QPointF> points(bars.size());
  std::vector<bool> valid(bars.size());
  const auto series = [&](auto value) {
    for (size_t k = 0; k < bars.size(); ++k) {
      const double v = value(bars[k]);
      valid[k] = Finite(v);
      points[k] = QPointF(x(k), valid[k] ? prices.Y(v) : 0);
    }
  };
  {
    QPainterPath area_path;
    std::vector<QPointF> upper, lower;
    for (size_t k = 0; k < bars.size(); ++k) {
      if (Finite(bars[k].upper[2]) && Finite(bars[k].lower[2])) {
        upper.emplace_back(x(k), prices.Y(bars[k].upper[2]));
        lower.emplace_back(x(k), prices.Y(bars[k].lower[2]));
      }
    }
    if (!upper.empty()) {
      area_path.moveTo(upper.front());
      for (const QPointF& p : upper) area_path.lineTo(p);
      for (auto it = lower.rbegin(); it != lower.rend(); ++it) area_path.lineTo(*it);
      area_path.closeSubpath();
      QColor fill = kBand;
      fill.setAlpha(22);
      painter.fillPath(area_path, fill);
    }
  }
  for (int s = 0; s < 3; ++s) {
    QColor colour = kBand;
    colour.setAlpha(230 - 50 * s);
    const QPen pen(colour, 1, Qt::DashLine);
    series([s](const ChartBar& b) { return static_cast<double>(b.upper[s]); });
    DrawLine(painter, points, valid, pen);
    series([s](const ChartBar& b) { return static_cast<double>(b.lower[s]); });
    DrawLine(painter, points, valid, pen);
  }
  series([](const ChartBar& b) { return static_cast<double>(b.middle); });
  DrawLine(painter, points, valid, QPen(kBand, 1.2));

  // Candles.
  const double body_width = std::max(1.0, slot * 0.7);
  for (size_t k = 0; k < bars.size(); ++k) {
    const ChartBar& bar = bars[k];
    if (bar.close == 0) continue;
    const bool rising = bar.close >= bar.open;
    const QColor colour = rising ? kRising : kFalling;
    painter.setPen(QPen(colour, 1));
    painter.drawLine(QPointF(x(k), prices.Y(bar.high)), QPointF(x(k), prices.Y(bar.low)));
    const double y1 = prices.Y(std::max(bar.open, bar.close));
    const double y2 = prices.Y(std::min(bar.open, bar.close));
    const QRectF candle(x(k) - body_width / 2, y1, body_width, std::max(1.0, y2 - y1));
    painter.fillRect(candle, colour);
  }

  // Moving averages over the candles.
  series([](const ChartBar& b) { return static_cast<double>(b.short_average); });
  DrawLine(painter, points, valid, QPen(kShortAverage, 1.5));
  series([](const ChartBar& b) { return static_cast<double>(b.long_average); });
  DrawLine(painter, points, valid, QPen(kLongAverage, 1.5));

  // Volume bars.
  double most = 0;
  for (const ChartBar& bar : bars) most = std::max(most, Finite(bar.volume) ? bar.volume : 0.0);
  const Scale volumes{0, most > 0 ? most * 1.05 : 1, volume.top() + 2, volume.bottom()};
  painter.setPen(Qt::darkGray);
  painter.drawText(QPointF(volume.left() + 4, volume.top() + metrics.ascent() + 2),
                   QStringLiteral("出来高"));
  for (size_t k = 0; k < bars.size(); ++k) {
    const ChartBar& bar = bars[k];
    if (!Finite(bar.volume) || bar.volume <= 0) continue;
    const double y = volumes.Y(bar.volume);
    QColor colour = bar.close >= bar.open ? kRising : kFalling;
    colour.setAlpha(150);
    painter.fillRect(QRectF(x(k) - body_width / 2, y, body_width, volume.bottom() - y), colour);
  }

  // The weekly trading index, 0 to 100.
  const Scale indices{0, 100, index.top() + 2, index.bottom() - 2};
  DrawValueGrid(painter, index, indices, 4, true);
  painter.setPen(Qt::darkGray);
  painter.drawText(QPointF(index.left() + 4, index.top() + metrics.ascent() + 2),
                   QStringLiteral("売買指数（週足）"));
  std::vector<QPointF> weekly(chart.weeks.size());
  std::vector<bool> weekly_valid(chart.weeks.size());
  for (size_t k = 0; k < chart.weeks.size(); ++k) {
    const ChartWeek& week = chart.weeks[k];
    weekly_valid[k] = Finite(week.trading_index);
    weekly[k] = QPointF(x(static_cast<size_t>(week.last_day)),
                        weekly_valid[k] ? indices.Y(week.trading_index) : 0);
  }
  DrawLine(painter, weekly, weekly_valid, QPen(kTradingIndex, 1.5));
  painter.setBrush(kTradingIndex);
  painter.setPen(Qt::NoPen);
  for (size_t k = 0; k < weekly.size(); ++k) {
    if (weekly_valid[k]) painter.drawEllipse(weekly[k], 1.8, 1.8);
  }
  painter.setBrush(Qt::NoBrush);

  // The screening date, across the three strips.
  if (bars.back().bar == chart.screen_bar) {
    const double sx = x(bars.size() - 1);
    painter.setPen(QPen(kScreeningDate, 1, Qt::DashLine));
    painter.drawLine(QPointF(sx, body.top()), QPointF(sx, body.bottom()));
  }
  painter.restore();
}

StockChartView::StockChartView(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

void StockChartView::SetChart(StockChart chart, QString title) {
  chart_ = std::move(chart);
  title_ = std::move(title);
  message_.clear();
  update();
}

void StockChartView::SetMessage(QString message) {
  chart_.reset();
  title_.clear();
  message_ = std::move(message);
  update();
}

QImage StockChartView::Render(QSize size) const {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  Draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
  return image;
}

void StockChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Draw(painter, QRectF(rect()));
}

void StockChartView::Draw(QPainter& painter, const QRectF& area) const {
  if (chart_) {
    DrawStockChart(painter, area, *chart_, title_);
    return;
  }
  painter.setPen(Qt::darkGray);
  painter.drawText(area.adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, message_);
}

}  // namespace korvane
