#include "app/window/stock_chart_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "screening/result_table.h"

namespace korvane {
namespace {

const QColor kRising(214, 39, 40);
const QColor kFalling(31, 91, 180);
const QColor kShortAverage(230, 140, 0);
const QColor kLongAverage(30, 150, 60);
const QColor kBand(120, 80, 170);
const QColor kScreeningDate(200, 0, 0);
const QColor kTradingIndex(60, 60, 60);
const QColor kCrosshair(90, 90, 90);

constexpr int kLeastBarsInView = 10;
constexpr double kZoomStep = 1.25;
const QString kWidestPriceLabel = QStringLiteral("000000.0");

bool Finite(double value) { return std::isfinite(value); }

QFontMetricsF ChartMetrics(QFont font) {
  font.setPointSizeF(9);
  return QFontMetricsF(font);
}

// The bars in view of `count` bars for `range`: the first and how many.
std::pair<size_t, size_t> Slice(size_t bars, ChartRange range) {
  const auto n = static_cast<int>(bars);
  const int count = range.count <= 0 ? n : std::min(range.count, n);
  const int from_end = std::clamp(range.from_end, 0, n - count);
  return {static_cast<size_t>(n - from_end - count), static_cast<size_t>(count)};
}

// The price range of the bars in view: the candles, the bands and the averages that have values.
ValueScale PriceScale(const StockChart& chart, size_t first, size_t count, const QRectF& price) {
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  const auto take = [&](double v) {
    if (Finite(v) && v != 0) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  };
  for (size_t k = first; k < first + count; ++k) {
    const ChartBar& bar = chart.bars[k];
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
  return {low - margin, high + margin, price.top() + 2, price.bottom() - 2};
}

// Draws `value` of each bar in view as a line broken where a value is missing.
template <typename Value>
void DrawSeries(QPainter& painter, const StockChart& chart, const StockChartLayout& layout,
                Value value, const QPen& pen) {
  std::vector<QPointF> points(layout.count);
  std::vector<bool> valid(layout.count);
  for (size_t k = 0; k < layout.count; ++k) {
    const double v = value(chart.bars[layout.first + k]);
    valid[k] = Finite(v);
    points[k] = QPointF(layout.X(layout.first + k), valid[k] ? layout.prices.Y(v) : 0);
  }
  DrawPolyline(painter, points, valid, pen);
}

// The Bollinger bands: the ±3 sigma area faintly filled, the lines over it.
void DrawBands(QPainter& painter, const StockChart& chart, const StockChartLayout& layout) {
  QPainterPath area;
  std::vector<QPointF> upper, lower;
  for (size_t k = layout.first; k < layout.first + layout.count; ++k) {
    const ChartBar& bar = chart.bars[k];
    if (Finite(bar.upper[2]) && Finite(bar.lower[2])) {
      upper.emplace_back(layout.X(k), layout.prices.Y(bar.upper[2]));
      lower.emplace_back(layout.X(k), layout.prices.Y(bar.lower[2]));
    }
  }
  if (!upper.empty()) {
    area.moveTo(upper.front());
    for (const QPointF& p : upper) area.lineTo(p);
    for (auto it = lower.rbegin(); it != lower.rend(); ++it) area.lineTo(*it);
    area.closeSubpath();
    QColor fill = kBand;
    fill.setAlpha(22);
    painter.fillPath(area, fill);
  }
  for (int s = 0; s < 3; ++s) {
    QColor colour = kBand;
    colour.setAlpha(230 - 50 * s);
    const QPen pen(colour, 1, Qt::DashLine);
    DrawSeries(
        painter, chart, layout, [s](const ChartBar& b) { return b.upper[s]; }, pen);
    DrawSeries(
        painter, chart, layout, [s](const ChartBar& b) { return b.lower[s]; }, pen);
  }
  DrawSeries(
      painter, chart, layout, [](const ChartBar& b) { return b.middle; }, QPen(kBand, 1.2));
}

double BodyWidth(const StockChartLayout& layout) { return std::max(1.0, layout.Slot() * 0.7); }

void DrawCandles(QPainter& painter, const StockChart& chart, const StockChartLayout& layout) {
  const double width = BodyWidth(layout);
  for (size_t k = layout.first; k < layout.first + layout.count; ++k) {
    const ChartBar& bar = chart.bars[k];
    if (bar.close == 0) continue;
    const QColor colour = bar.close >= bar.open ? kRising : kFalling;
    const double x = layout.X(k);
    painter.setPen(QPen(colour, 1));
    painter.drawLine(QPointF(x, layout.prices.Y(bar.high)), QPointF(x, layout.prices.Y(bar.low)));
    const double y1 = layout.prices.Y(std::max(bar.open, bar.close));
    const double y2 = layout.prices.Y(std::min(bar.open, bar.close));
    painter.fillRect(QRectF(x - width / 2, y1, width, std::max(1.0, y2 - y1)), colour);
  }
}

// The volume bars with their axis on the right.
void DrawVolume(QPainter& painter, const StockChart& chart, const StockChartLayout& layout,
                const QFontMetricsF& metrics) {
  const QRectF& strip = layout.volume;
  double most = 0;
  for (size_t k = layout.first; k < layout.first + layout.count; ++k) {
    const double volume = chart.bars[k].volume;
    most = std::max(most, Finite(volume) ? volume : 0.0);
  }
  const ValueScale volumes{0, most > 0 ? most * 1.05 : 1, strip.top() + 2, strip.bottom()};
  // No 0 at the foot: the trading index's 100 stands just below it.
  DrawLabelledValueGrid(painter, strip, volumes, 2,
                        [](double v) { return v > 0 ? ShareCountText(v) : QString(); });
  painter.setPen(Qt::darkGray);
  painter.drawText(QPointF(strip.left() + 4, strip.top() + metrics.ascent() + 2),
                   QStringLiteral("出来高"));
  const double width = BodyWidth(layout);
  for (size_t k = layout.first; k < layout.first + layout.count; ++k) {
    const ChartBar& bar = chart.bars[k];
    if (!Finite(bar.volume) || bar.volume <= 0) continue;
    const double y = volumes.Y(bar.volume);
    QColor colour = bar.close >= bar.open ? kRising : kFalling;
    colour.setAlpha(150);
    painter.fillRect(QRectF(layout.X(k) - width / 2, y, width, strip.bottom() - y), colour);
  }
}

// The weekly trading index, 0 to 100, at the weeks in view.
void DrawTradingIndex(QPainter& painter, const StockChart& chart, const StockChartLayout& layout,
                      const QFontMetricsF& metrics) {
  const QRectF& strip = layout.index;
  const ValueScale indices{0, 100, strip.top() + 2, strip.bottom() - 2};
  DrawValueGrid(painter, strip, indices, 4, true);
  painter.setPen(Qt::darkGray);
  painter.drawText(QPointF(strip.left() + 4, strip.top() + metrics.ascent() + 2),
                   QStringLiteral("売買指数（週足）"));
  std::vector<QPointF> points;
  std::vector<bool> valid;
  for (const ChartWeek& week : chart.weeks) {
    const auto k = static_cast<size_t>(week.last_day);
    if (k < layout.first || k >= layout.first + layout.count) continue;
    valid.push_back(Finite(week.trading_index));
    points.emplace_back(layout.X(k), valid.back() ? indices.Y(week.trading_index) : 0);
  }
  DrawPolyline(painter, points, valid, QPen(kTradingIndex, 1.5));
  painter.setBrush(kTradingIndex);
  painter.setPen(Qt::NoPen);
  const double radius = std::min(1.8, layout.Slot() / 2);
  for (size_t k = 0; k < points.size(); ++k) {
    if (valid[k]) painter.drawEllipse(points[k], radius, radius);
  }
  painter.setBrush(Qt::NoBrush);
}

// A value in a filled tag on the price axis at `y`.
void DrawAxisTag(QPainter& painter, const QRectF& plot, double y, const QString& text,
                 const QColor& fill, const QFontMetricsF& metrics) {
  const QRectF tag(plot.right() + 1, y - metrics.height() / 2, metrics.horizontalAdvance(text) + 6,
                   metrics.height());
  painter.fillRect(tag, fill);
  painter.setPen(Qt::white);
  painter.drawText(tag, Qt::AlignCenter, text);
}

// The last close, tagged on the price axis in the colour of its candle.
void DrawLastPrice(QPainter& painter, const StockChart& chart, const StockChartLayout& layout,
                   const QFontMetricsF& metrics) {
  const ChartBar& last = chart.bars.back();
  if (last.close == 0 || !Finite(last.close)) return;
  const double y = layout.prices.Y(last.close);
  if (y < layout.price.top() || y > layout.price.bottom()) return;
  const QColor colour = last.close >= last.open ? kRising : kFalling;
  painter.setPen(QPen(colour, 1, Qt::DotLine));
  painter.drawLine(QPointF(layout.price.left(), y), QPointF(layout.price.right(), y));
  DrawAxisTag(painter, layout.price, y, QString::fromStdString(FormatFloatColumn(last.close)),
              colour, metrics);
}

// The readout of `readout` in a box in the upper corner of the price strip away from `x`.
void DrawReadoutBox(QPainter& painter, const ChartReadout& readout, const StockChartLayout& layout,
                    double x, const QFontMetricsF& metrics) {
  QStringList lines = {readout.date};
  QString line;
  for (size_t k = 0; k < readout.items.size(); ++k) {
    const ReadoutItem& item = readout.items[k];
    line += (line.isEmpty() ? QString() : QStringLiteral("  ")) + item.label + QStringLiteral(" ") +
            item.text;
    // Open to close on one line, the volume, the averages, the bands in pairs, the index.
    if (k == 3 || k == 4 || k == 6 || k == 7 || k == 9 || k == 11 || k == 13 ||
        k + 1 == readout.items.size()) {
      lines << line;
      line.clear();
    }
  }
  double width = 0;
  for (const QString& l : lines) width = std::max(width, metrics.horizontalAdvance(l));
  const double height = lines.size() * metrics.height() + 6;
  const bool left = x > layout.price.center().x();
  const QRectF box(left ? layout.price.left() + 4 : layout.price.right() - width - 14,
                   layout.price.top() + 4, width + 10, height);
  painter.fillRect(box, QColor(255, 255, 255, 225));
  painter.setPen(QPen(QColor(180, 180, 180), 1));
  painter.drawRect(box);
  painter.setPen(Qt::black);
  for (int k = 0; k < lines.size(); ++k) {
    painter.drawText(
        QPointF(box.left() + 5, box.top() + 3 + k * metrics.height() + metrics.ascent()), lines[k]);
  }
}

// The crosshair at the bar under `cursor`, the value at its height on the axis, and the readout.
void DrawCrosshair(QPainter& painter, const StockChart& chart, const StockChartLayout& layout,
                   QPointF cursor, const QFontMetricsF& metrics) {
  const std::optional<size_t> bar = layout.BarAt(cursor.x());
  if (!bar || cursor.y() < layout.body.top() || cursor.y() > layout.body.bottom()) return;
  const double x = layout.X(*bar);
  painter.setPen(QPen(kCrosshair, 1, Qt::DashLine));
  painter.drawLine(QPointF(x, layout.body.top()), QPointF(x, layout.body.bottom()));
  painter.drawLine(QPointF(layout.body.left(), cursor.y()),
                   QPointF(layout.body.right(), cursor.y()));
  if (layout.price.contains(QPointF(layout.price.left(), cursor.y()))) {
    DrawAxisTag(painter, layout.price, cursor.y(),
                QString::fromStdString(
                    FormatFloatColumn(static_cast<float>(layout.prices.Value(cursor.y())))),
                kCrosshair, metrics);
  }
  DrawReadoutBox(painter, ReadOut(chart, *bar), layout, x, metrics);
}

// The bar of the screening date, across the three strips.
void DrawScreeningDate(QPainter& painter, const StockChart& chart, const StockChartLayout& layout) {
  const size_t last = chart.bars.size() - 1;
  if (chart.bars.back().bar != chart.screen_bar || last < layout.first ||
      last >= layout.first + layout.count) {
    return;
  }
  painter.setPen(QPen(kScreeningDate, 1, Qt::DashLine));
  painter.drawLine(QPointF(layout.X(last), layout.body.top()),
                   QPointF(layout.X(last), layout.body.bottom()));
}

}  // namespace

double StockChartLayout::X(size_t k) const {
  return body.left() + (static_cast<double>(k - first) + 0.5) * Slot();
}

std::optional<size_t> StockChartLayout::BarAt(double x) const {
  if (count == 0 || x < body.left() || x >= body.right()) return std::nullopt;
  const auto slot = static_cast<size_t>((x - body.left()) / Slot());
  return first + std::min(slot, count - 1);
}

std::vector<LegendEntry> StockChartLegend(const StockChart& chart) {
  const QString unit = PeriodUnit(chart.period);
  const auto average = [&unit](float period) {
    return QString::number(period, 'g', 6) + unit + QStringLiteral("移動平均");
  };
  return {
      {kShortAverage, average(chart.averages.short_period)},
      {kLongAverage, average(chart.averages.long_period)},
      {kBand, QStringLiteral("ボリンジャーバンド(25%1) ±1σ ±2σ ±3σ").arg(unit), Qt::DashLine},
      {kScreeningDate, QStringLiteral("検索日 %1").arg(ChartDateText(chart.screen_date)),
       Qt::DashLine},
  };
}

StockChartLayout LayOutStockChart(const QRectF& area, const QFontMetricsF& metrics,
                                  const StockChart& chart, ChartRange range) {
  StockChartLayout layout;
  layout.body = ChartFrameBody(area, metrics, StockChartLegend(chart), kWidestPriceLabel);
  const QRectF& body = layout.body;
  const double gap = 8;
  const double price_height = (body.height() - 2 * gap) * 0.62;
  const double volume_height = (body.height() - 2 * gap) * 0.16;
  layout.price = QRectF(body.left(), body.top(), body.width(), price_height);
  layout.volume = QRectF(body.left(), layout.price.bottom() + gap, body.width(), volume_height);
  layout.index = QRectF(body.left(), layout.volume.bottom() + gap, body.width(),
                        body.bottom() - layout.volume.bottom() - gap);
  std::tie(layout.first, layout.count) = Slice(chart.bars.size(), range);
  layout.prices = PriceScale(chart, layout.first, layout.count, layout.price);
  return layout;
}

void DrawStockChart(QPainter& painter, const QRectF& area, const StockChart& chart,
                    const QString& title, ChartRange range, std::optional<QPointF> cursor) {
  ChartFrame frame(painter, area, title, StockChartLegend(chart), kWidestPriceLabel);
  const QFontMetricsF& metrics = frame.metrics();
  const StockChartLayout layout = LayOutStockChart(area, metrics, chart, range);

  painter.setPen(QPen(Qt::gray, 1));
  painter.setBrush(Qt::NoBrush);
  for (const QRectF& strip : {layout.price, layout.volume, layout.index}) painter.drawRect(strip);
  if (chart.bars.empty()) {
    painter.setPen(Qt::darkGray);
    painter.drawText(layout.price, Qt::AlignCenter,
                     QStringLiteral("この銘柄には検索日までの価格データがありません。"));
    return;
  }

  std::vector<int32_t> dates(layout.count);
  for (size_t k = 0; k < layout.count; ++k) dates[k] = chart.bars[layout.first + k].date;
  DrawTimeAxis(painter, layout.body, dates,
               [&layout](size_t k) { return layout.X(layout.first + k); });
  DrawValueGrid(painter, layout.price, layout.prices, 6, false);
  DrawBands(painter, chart, layout);
  DrawCandles(painter, chart, layout);
  DrawSeries(
      painter, chart, layout, [](const ChartBar& b) { return b.short_average; },
      QPen(kShortAverage, 1.5));
  DrawSeries(
      painter, chart, layout, [](const ChartBar& b) { return b.long_average; },
      QPen(kLongAverage, 1.5));
  DrawVolume(painter, chart, layout, metrics);
  DrawTradingIndex(painter, chart, layout, metrics);
  DrawScreeningDate(painter, chart, layout);
  DrawLastPrice(painter, chart, layout, metrics);
  if (cursor) DrawCrosshair(painter, chart, layout, *cursor, metrics);
}

StockChartView::StockChartView(QWidget* parent)
    : ChartPane(QSize(720, 520), QSize(320, 260), parent) {
  setMouseTracking(true);
  setCursor(Qt::CrossCursor);
  for (const ChartPeriod period :
       {ChartPeriod::kDaily, ChartPeriod::kWeekly, ChartPeriod::kMonthly}) {
    ranges_[static_cast<size_t>(period)] = DefaultRange(period);
  }
}

ChartRange StockChartView::DefaultRange(ChartPeriod period) {
  switch (period) {
    case ChartPeriod::kWeekly:
      return {104, 0};
    case ChartPeriod::kMonthly:
      return {120, 0};
    case ChartPeriod::kDaily:
      break;
  }
  return {120, 0};
}

void StockChartView::SetChart(StockChart chart, QString title) {
  chart_ = std::move(chart);
  ChartChanged(std::move(title));
}

void StockChartView::ClearChart() { chart_.reset(); }

ChartRange& StockChartView::CurrentRange() {
  return ranges_[static_cast<size_t>(chart_ ? chart_->period : ChartPeriod::kDaily)];
}

ChartRange StockChartView::range() const {
  return ranges_[static_cast<size_t>(chart_ ? chart_->period : ChartPeriod::kDaily)];
}

void StockChartView::SetRange(ChartRange range) {
  ChartRange& current = CurrentRange();
  if (chart_) {
    // Kept as asked, within the bars this chart has; the next chart may have more.
    const auto n = static_cast<int>(chart_->bars.size());
    range.count = range.count >= n ? 0 : std::max(range.count, 0);
    range.from_end = std::clamp(range.from_end, 0, std::max(0, n - std::max(range.count, 1)));
    if (range.count == 0) range.from_end = 0;
  }
  if (range == current) return;
  current = range;
  update();
  emit RangeChanged();
}

StockChartLayout StockChartView::Layout() const {
  if (!chart_) return {};
  return LayOutStockChart(QRectF(rect()), ChartMetrics(font()), *chart_, range());
}

std::optional<ChartReadout> StockChartView::readout() const {
  if (!chart_ || !cursor_) return std::nullopt;
  const StockChartLayout layout = Layout();
  const std::optional<size_t> bar = layout.BarAt(cursor_->x());
  if (!bar || cursor_->y() < layout.body.top() || cursor_->y() > layout.body.bottom()) {
    return std::nullopt;
  }
  return ReadOut(*chart_, *bar);
}

void StockChartView::DrawChart(QPainter& painter, const QRectF& area) const {
  // The crosshair belongs to the pane on screen, not to a picture of it.
  const bool on_screen = area == QRectF(rect());
  DrawStockChart(painter, area, *chart_, title(), range(), on_screen ? cursor_ : std::nullopt);
}

void StockChartView::Zoom(double factor, double x) {
  if (!chart_ || chart_->bars.empty()) return;
  const StockChartLayout layout = Layout();
  const auto n = static_cast<int>(chart_->bars.size());
  const int count = static_cast<int>(layout.count);
  const int wanted =
      std::clamp(static_cast<int>(std::lround(count * factor)), std::min(kLeastBarsInView, n), n);
  if (wanted == count) return;
  // The bar under the mouse keeps its place.
  const size_t bar = layout.BarAt(x).value_or(layout.first + layout.count - 1);
  const double share = (static_cast<double>(bar - layout.first) + 0.5) / count;
  const int first =
      std::clamp(static_cast<int>(std::lround(bar + 0.5 - share * wanted)), 0, n - wanted);
  SetRange({wanted, n - first - wanted});
}

void StockChartView::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  Zoom(std::pow(kZoomStep, -steps), event->position().x());
  event->accept();
}

void StockChartView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !chart_) return;
  drag_start_ = event->position();
  drag_range_ = range();
  setCursor(Qt::ClosedHandCursor);
}

void StockChartView::mouseMoveEvent(QMouseEvent* event) {
  cursor_ = event->position();
  if (drag_start_ && chart_) {
    const StockChartLayout layout = Layout();
    if (layout.Slot() > 0) {
      const int bars =
          static_cast<int>(std::lround((event->position().x() - drag_start_->x()) / layout.Slot()));
      // Dragging to the right brings earlier bars into view.
      ChartRange moved = drag_range_;
      moved.count = static_cast<int>(layout.count);
      moved.from_end = drag_range_.from_end + bars;
      SetRange(moved);
    }
  }
  update();
}

void StockChartView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag_start_.reset();
  setCursor(Qt::CrossCursor);
}

void StockChartView::mouseDoubleClickEvent(QMouseEvent*) {
  if (chart_) SetRange(DefaultRange(chart_->period));
}

void StockChartView::leaveEvent(QEvent*) {
  cursor_.reset();
  update();
}

}  // namespace korvane
