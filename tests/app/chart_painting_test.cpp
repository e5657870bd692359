// The pieces the charts share: time labels that never overlap (dropped rather than crowded, years
// before months, years alone where months are too narrow), legends that wrap instead of running
// off the chart, and the share counts of the volume axis.

#include "app/window/chart_painting.h"

#include <QFont>
#include <QtTest>
#include <chrono>
#include <vector>

namespace {

using namespace std::chrono;

// `count` dates from `first`, `step` days apart, skipping weekends when `step` is 1.
std::vector<int32_t> Dates(year_month_day first, int count, int step) {
  std::vector<int32_t> dates;
  for (sys_days d{first}; static_cast<int>(dates.size()) < count; d += days{step}) {
    const weekday w{d};
    if (step == 1 && (w == Saturday || w == Sunday)) continue;
    const year_month_day ymd{d};
    dates.push_back(static_cast<int>(ymd.year()) * 10000 +
                    static_cast<int>(unsigned(ymd.month())) * 100 +
                    static_cast<int>(unsigned(ymd.day())));
  }
  return dates;
}

}  // namespace

class ChartPaintingTest : public QObject {
  Q_OBJECT

 private slots:
  void time_labels_never_overlap_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("by_year");  // -1: either
    QTest::addColumn<int>("least_labels");
    for (const int width : {120, 200, 320, 500, 800, 1200}) {
      const QByteArray w = QByteArray::number(width);
      QTest::newRow("300 days, " + w) << 300 << 1 << width << -1 << 1;
      QTest::newRow("300 weeks, " + w) << 300 << 7 << width << -1 << 1;
      QTest::newRow("300 months, " + w) << 300 << 31 << width << 1 << 1;
    }
    // Room for every month: none dropped.
    QTest::newRow("120 days, every month") << 120 << 1 << 800 << 0 << 5;
    QTest::newRow("300 days, by month") << 300 << 1 << 800 << 0 << 7;
  }
  void time_labels_never_overlap() {
    QFETCH(int, count);
    QFETCH(int, step);
    QFETCH(int, width);
    QFETCH(int, by_year);
    QFETCH(int, least_labels);
    const std::vector<int32_t> dates = Dates(2020y / January / 6, count, step);
    const double left = 10, right = left + width;
    const auto x = [&](size_t k) { return left + (k + 0.5) * width / count; };
    const QFontMetricsF metrics(QFont(QFont().family(), 9));
    const korvane::TimeAxis axis = korvane::PlaceTimeLabels(dates, x, metrics, left, right);
    if (by_year >= 0) QCOMPARE(axis.by_year, by_year == 1);
    QVERIFY(static_cast<int>(axis.labels.size()) >= least_labels);
    for (size_t k = 0; k < axis.labels.size(); ++k) {
      const korvane::TimeLabel& label = axis.labels[k];
      QVERIFY(label.left >= left && label.right <= right);
      if (k > 0) QVERIFY(axis.labels[k - 1].right + 6 <= label.left);
      // Every label names its month or year: January carries the year.
      const int32_t date = dates[label.slot];
      if (axis.by_year) {
        QCOMPARE(label.text, QString::number(date / 10000));
      } else if (date / 100 % 100 == 1) {
        QCOMPARE(label.text, QString("%1/1").arg(date / 10000));
      } else {
        QCOMPARE(label.text, QString::number(date / 100 % 100));
      }
    }
  }

  // Where the year's label and the month before it crowd each other, the year's stays.
  void years_before_months() {
    const std::vector<int32_t> dates = Dates(2024y / October / 1, 120, 1);
    const QFontMetricsF metrics(QFont(QFont().family(), 9));
    int checked = 0;
    for (double step = 1.0; step <= 1.6; step += 0.05) {
      const korvane::TimeAxis axis = korvane::PlaceTimeLabels(
          dates, [step](size_t k) { return step * k; }, metrics, 0, step * 120);
      if (axis.by_year) continue;
      bool year = false;
      for (const korvane::TimeLabel& label : axis.labels) year |= label.text == "2025/1";
      QVERIFY2(year, qPrintable(QString::number(step)));
      ++checked;
    }
    QVERIFY(checked > 0);
  }

  void legend_wraps_within_its_width() {
    const QFontMetricsF metrics(QFont(QFont().family(), 9));
    const std::vector<korvane::LegendEntry> entries = {
        {Qt::red, "5日移動平均"},
        {Qt::green, "25日移動平均"},
        {Qt::blue, "ボリンジャーバンド(25日) ±1σ ±2σ ±3σ"},
        {Qt::red, "検索日 2026/12/11"}};
    for (const double width : {150.0, 300.0, 500.0, 2000.0}) {
      const korvane::LegendLayout layout = korvane::LayOutLegend(entries, metrics, width);
      QCOMPARE(layout.left.size(), entries.size());
      for (size_t k = 0; k < entries.size(); ++k) {
        const double right = layout.left[k] + 22 + metrics.horizontalAdvance(entries[k].text);
        // Only an entry alone on its row may be wider than the chart.
        const bool alone = (k == 0 || layout.row[k - 1] != layout.row[k]) &&
                           (k + 1 == entries.size() || layout.row[k + 1] != layout.row[k]);
        QVERIFY2(right <= width || alone, qPrintable(QString("%1 at %2").arg(k).arg(width)));
        if (k > 0 && layout.row[k] == layout.row[k - 1])
          QVERIFY(layout.left[k] > layout.left[k - 1]);
      }
      QCOMPARE(layout.rows, layout.row.back() + 1);
    }
    QCOMPARE(korvane::LayOutLegend(entries, metrics, 2000).rows, 1);
    QVERIFY(korvane::LayOutLegend(entries, metrics, 300).rows >= 3);
  }

  void share_counts() {
    QCOMPARE(korvane::ShareCountText(8000), QString("8000"));
    QCOMPARE(korvane::ShareCountText(120000), QString("12万"));
    QCOMPARE(korvane::ShareCountText(150000000), QString("1.5億"));
  }
};

QTEST_MAIN(ChartPaintingTest)
#include "chart_painting_test.moc"
