#include "app/window/stock_chart_view.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/window/chart_painting.h"

namespace korvane {
namespace {

const QColor kRising(214, 39, 40);
const QColor kFalling(31, 91, 180);
const QColor kShortAverage(230, 140, 0);
const QColor kLongAverage(30, 150, 60);
const QColor kBand(120, 80, 170);
const QColor kScreeningDate(200, 0, 0);
const QColor kTradingIndex(60, 60, 60);

bool Finite(double value) { return std::isfinite(value); }

}  // namespace

void DrawStockChart(QPainter& painter, const QRectF& area, const StockChart& chart,
                    const QString& title) {
  ChartFrame frame(painter, area, title, QStringLiteral("000000.0"));
  const QFontMetricsF& metrics = frame.metrics();
  ChartLegend& legend = frame.legend();
  const auto days = [](float period) { return QString::number(period, 'g', 6); };
  legend.Add(kShortAverage, QStringLiteral("%1日移動平均").arg(days(chart.averages.short_period)));
  legend.Add(kLongAverage, QStringLiteral("%1日移動平均").arg(days(chart.averages.long_period)));
  legend.Add(kBand, QStringLiteral("ボリンジャーバンド(25日) ±1σ ±2σ ±3σ"), Qt::DashLine);
  legend.Add(kScreeningDate, QStringLiteral("検索日 %1").arg(ChartDateText(chart.screen_date)),
             Qt::DashLine);

  const QRectF& body = frame.body();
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
    return;
  }

  const double slot = body.width() / static_cast<double>(bars.size());
  const auto x = [&](size_t k) { return frame.SlotX(k, bars.size()); };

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
  const ValueScale prices{low - margin, high + margin, price.top() + 2, price.bottom() - 2};

  // Month lines and labels along the bottom.
  std::vector<int32_t> dates(bars.size());
  for (size_t k = 0; k < bars.size(); ++k) dates[k] = bars[k].date;
  DrawMonthLines(painter, body, dates, x);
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
    DrawPolyline(painter, points, valid, pen);
    series([s](const ChartBar& b) { return static_cast<double>(b.lower[s]); });
    DrawPolyline(painter, points, valid, pen);
  }
  series([](const ChartBar& b) { return static_cast<double>(b.middle); });
  DrawPolyline(painter, points, valid, QPen(kBand, 1.2));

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
  DrawPolyline(painter, points, valid, QPen(kShortAverage, 1.5));
  series([](const ChartBar& b) { return static_cast<double>(b.long_average); });
  DrawPolyline(painter, points, valid, QPen(kLongAverage, 1.5));

  // Volume bars.
  double most = 0;
  for (const ChartBar& bar : bars) most = std::max(most, Finite(bar.volume) ? bar.volume : 0.0);
  const ValueScale volumes{0, most > 0 ? most * 1.05 : 1, volume.top() + 2, volume.bottom()};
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
  const ValueScale indices{0, 100, index.top() + 2, index.bottom() - 2};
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
  DrawPolyline(painter, weekly, weekly_valid, QPen(kTradingIndex, 1.5));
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
}

StockChartView::StockChartView(QWidget* parent)
    : ChartPane(QSize(720, 520), QSize(320, 260), parent) {}

void StockChartView::SetChart(StockChart chart, QString title) {
  chart_ = std::move(chart);
  ChartChanged(std::move(title));
}

void StockChartView::ClearChart() { chart_.reset(); }

void StockChartView::DrawChart(QPainter& painter, const QRectF& area) const {
  DrawStockChart(painter, area, *chart_, title());
}

}  // namespace korvane
