// Makes the README's pictures of the results window at its size of 1280 x 820: the results of a
// working directory with every column and the chart's crosshair readout (results.png), the same
// in weekly bars (results-weekly.png), and the backtest tab after a backtest with its controls
// (backtest.png). Run by scripts/screenshot.sh under a virtual display.
//
//   korvane-screenshots WORKDIR OUTDIR

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "app/window/backtest_view.h"
#include "app/window/program.h"
#include "app/window/results_window.h"
#include "app/window/stock_chart_view.h"
#include "data/formats.h"

namespace {

// Lets the window settle: layouts, paints.
void Settle(int ms = 300) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool Save(QWidget& window, const QString& file) {
  Settle();
  if (window.grab().save(file, "PNG")) {
    std::printf("Wrote %s\n", file.toLocal8Bit().constData());
    return true;
  }
  std::fprintf(stderr, "korvane-screenshots: cannot write %s\n", file.toLocal8Bit().constData());
  return false;
}

// The mouse over the chart, `bars_from_end` bars before its last bar, halfway down the prices.
void PointAtBar(korvane::StockChartView& chart, size_t bars_from_end) {
  const korvane::StockChartLayout layout = chart.Layout();
  if (layout.count == 0) return;
  const size_t bar = layout.first + layout.count - 1 - std::min(bars_from_end, layout.count - 1);
  const QPointF at(layout.X(bar), layout.price.center().y());
  QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&chart, &move);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Korvane");
  QApplication::setStyle("Fusion");
  if (argc != 3) {
    std::fprintf(stderr, "usage: korvane-screenshots WORKDIR OUTDIR\n");
    return 2;
  }
  const std::filesystem::path workdir = argv[1];
  const QString out = QString::fromLocal8Bit(argv[2]);

  korvane::ProgramOptions options;
  options.workdir = workdir;
  options.workdir_given = true;
  options.results_file = workdir / korvane::formats::kResultsFile;
  korvane::Program program(options);
  program.SetResultsWindowSetup([](korvane::ResultsWindow& window) {
    window.SetMessageSink([](bool, const QString& title, const QString& text) {
      std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(),
                   text.toLocal8Bit().constData());
    });
  });
  program.Start();
  korvane::ResultsWindow& window = *program.results_window();
  window.resize(1280, 820);
  Settle(800);

  auto* chart = window.findChild<korvane::StockChartView*>("chartView");
  window.SetChartPeriod(korvane::ChartPeriod::kDaily);
  Settle();
  PointAtBar(*chart, 12);
  if (!Save(window, out + "/results.png")) return 1;
  window.SetChartPeriod(korvane::ChartPeriod::kWeekly);
  Settle();
  PointAtBar(*chart, 20);
  if (!Save(window, out + "/results-weekly.png")) return 1;
  window.SetChartPeriod(korvane::ChartPeriod::kDaily);

  window.tabs()->setCurrentWidget(window.backtest());
  QEventLoop finished;
  QObject::connect(window.backtest(), &korvane::BacktestView::finished, &finished,
                   &QEventLoop::quit);
  window.backtest()->Start();
  if (window.backtest()->running()) finished.exec();
  return Save(window, out + "/backtest.png") ? 0 : 1;
}
