// The results grid in the results window: the code and the name stay in view while the other
// columns scroll, keys move as in a spreadsheet, selected rows copy as tab-separated text with
// their titles, columns can be hidden (and stay hidden in the next window), the context menu acts
// on its row, and the sort arrow points up for an ascending sort.

#include "app/window/results_grid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "app/window/backtest_view.h"
#include "app/window/results_model.h"
#include "app/window/results_window.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using korvane::ResultsGrid;
using korvane::ResultsWindow;
using korvane::testing::MarketFixture;
using korvane::testing::ReadFile;
using korvane::testing::WriteFile;

const std::filesystem::path kFixture = korvane::testing::ScreeningMarketResultsFile();

// The rows of the fixture as the grid shows them, tab-separated, each line ending in CR LF.
const QString kTitles =
    "Ｎｏ．\t銘柄コード\t銘柄名\t終値\t前日比①\t前日比②\t前日比③\t出来高\t"
    "売買指数\tカイリ\t５移平\t２５移平\t出来倍\tTovin\r\n";
const QString kRow1301 = "1\t1301\t極洋\t510\t△\t15.0\t3.0\t2000\t43\t1.9\t∨\t∨\t2.0\t70.8\r\n";
const QString kRow8306 =
    "3\t8306\t三菱ＵＦＪ\t800\t＝\t0.0\t0.0\t1500\t43\t0.0\t＝\t＝\t1.5\t93.3\r\n";

}  // namespace

class ResultsGridTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    config_ = std::make_unique<korvane::testing::TempDir>();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_->path().string()));
    market_ = std::make_unique<MarketFixture>();
    korvane::testing::WriteScreeningMarket(*market_);
    WriteFile(market_->workdir() / "Zarek8Env.csv",
              korvane::testing::ScreeningMarketSettingsFile());
    WriteFile(market_->workdir() / "Zarek8.TXT", ReadFile(kFixture));
    OpenWindow();
  }
  void cleanup() {
    window_.reset();
    market_.reset();
  }

  // In a narrow window the grid scrolls sideways; the frozen view keeps the running number, the
  // code and the name over the left edge, as wide as the grid's own columns, on the same rows.
  void code_and_name_stay_in_view() {
    window_->resize(640, 820);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    ResultsGrid* grid = window_->grid();
    QTableView* frozen = grid->frozen();
    QVERIFY(frozen->isVisible());
    for (int column = 0; column < 14; ++column) {
      QCOMPARE(frozen->isColumnHidden(column), column >= ResultsGrid::kFrozenColumns);
    }
    for (int column = 0; column < ResultsGrid::kFrozenColumns; ++column) {
      QCOMPARE(frozen->columnWidth(column), grid->columnWidth(column));
    }
    const int frozen_width = grid->columnWidth(0) + grid->columnWidth(1) + grid->columnWidth(2);
    QCOMPARE(frozen->width(), frozen_width);
    QCOMPARE(frozen->mapTo(grid, QPoint(0, 0)).x(),
             grid->viewport()->mapTo(grid, QPoint(0, 0)).x());
    QVERIFY(grid->horizontalScrollBar()->maximum() > 0);

    // End: the last column comes into view to the right of the frozen ones; the row stays.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_End);
    QCOMPARE(grid->currentIndex().column(), 13);
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(grid->horizontalScrollBar()->value() > 0);
    const QRect last = grid->visualRect(grid->currentIndex());
    QVERIFY(last.left() >= frozen_width);
    QVERIFY(last.right() <= grid->viewport()->width());
    // Left to a column beneath the frozen ones brings it out from under them.
    for (int k = 0; k < 10; ++k) QTest::keyClick(grid, Qt::Key_Left);
    QCOMPARE(grid->currentIndex().column(), 3);
    QVERIFY(grid->visualRect(grid->currentIndex()).left() >= frozen_width);
    // Home: the first column, scrolled back.
    QTest::keyClick(grid, Qt::Key_Home);
    QCOMPARE(grid->currentIndex().column(), 0);
    QCOMPARE(grid->horizontalScrollBar()->value(), 0);
    // Ctrl+End and Ctrl+Home: the last and the first row, and the chart follows.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), 2);
    QCOMPARE(window_->shown_code(), 8306);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(window_->shown_code(), 1301);
    // The frozen rows scroll with the grid's.
    QCOMPARE(frozen->verticalScrollBar()->value(), grid->verticalScrollBar()->value());
  }

  // Selected rows copy as the grid shows them with the titles of the columns shown; the codes
  // alone on their own lines.
  void copies_selected_rows() {
    ResultsGrid* grid = window_->grid();
    grid->selectionModel()->select(grid->model()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(grid->SelectedRows(), (QList<int>{0, 2}));
    QCOMPARE(grid->SelectionText(), kTitles + kRow1301 + kRow8306);
    QCOMPARE(grid->SelectedCodesText(), QString("1301\r\n8306\r\n"));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), kTitles + kRow1301 + kRow8306);
    window_->CopyCodes();
    QCOMPARE(QApplication::clipboard()->text(), QString("1301\r\n8306\r\n"));

    // A hidden column is left out.
    window_->SetColumnShown(0, false);
    QVERIFY(grid->SelectionText().startsWith("銘柄コード\t銘柄名\t終値\t"));
    QVERIFY(grid->SelectionText().contains("\r\n1301\t極洋\t510\t"));
    grid->clearSelection();
    QCOMPARE(grid->SelectionText(), QString());
  }

  // The column chooser hides any column but the code and the name, in both views; the next window
  // hides them too.
  void hidden_columns_are_remembered() {
    window_->SetColumnShown(7, false);
    window_->SetColumnShown(0, false);
    window_->SetColumnShown(1, false);  // the code always shows
    QVERIFY(window_->grid()->isColumnHidden(7));
    QVERIFY(window_->grid()->frozen()->isColumnHidden(0));
    QVERIFY(!window_->grid()->isColumnHidden(1));
    auto* menu = window_->findChild<QMenu*>("menuColumns");
    QCOMPARE(menu->actions().size(), 12);
    for (QAction* action : menu->actions()) {
      const int column = action->data().toInt();
      QCOMPARE(action->isChecked(), column != 7 && column != 0);
    }
    for (QAction* action : menu->actions()) {
      if (action->data().toInt() == 7) action->trigger();  // 出来高 shown again
    }
    QVERIFY(!window_->grid()->isColumnHidden(7));
    OpenWindow();
    QVERIFY(window_->grid()->isColumnHidden(0));
    QVERIFY(window_->grid()->frozen()->isColumnHidden(0));
    QVERIFY(!window_->grid()->isColumnHidden(7));
  }

  // The context menu acts on the row it was asked over: the chart, the explanation enlarged, the
  // copies, the backtest of that stock.
  void context_menu_acts_on_its_row() {
    std::unique_ptr<QMenu> menu = window_->ContextMenu(1);
    QCOMPARE(window_->shown_code(), 7203);  // the row asked over is selected
    QStringList captions;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) captions << action->text();
    }
    QCOMPARE(captions, (QStringList{"チャートを表示", "判定の説明を表示", "コピー",
                                    "コードをコピー", "この銘柄をバックテスト"}));
    menu->findChild<QAction*>("actionCopyCodes")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("7203\r\n"));
    menu->findChild<QAction*>("actionShowExplanation")->trigger();
    QVERIFY(window_->explanation_enlarged());
    window_->ContextMenu(2)->findChild<QAction*>("actionShowChart")->trigger();
    QCOMPARE(window_->shown_code(), 8306);
    QVERIFY(!window_->explanation_enlarged());
    // Over no row, nothing to act on.
    const std::unique_ptr<QMenu> nowhere = window_->ContextMenu(-1);
    for (QAction* action : nowhere->actions())
      QVERIFY(action->isSeparator() || !action->isEnabled());
    window_->ContextMenu(0)->findChild<QAction*>("actionBacktestStock")->trigger();
    QCOMPARE(window_->tabs()->currentWidget(), window_->backtest());
    QVERIFY(window_->backtest()->running());
    window_->backtest()->Stop();
  }

  // Double-clicking a row shows its chart.
  void double_click_shows_the_chart() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    ResultsGrid* grid = window_->grid();
    const QRect cell = grid->visualRect(grid->model()->index(2, 5));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QCOMPARE(window_->shown_code(), 8306);
  }

  // An ascending sort shows an arrow pointing up: narrow at its top, wide at its foot; descending
  // the other way round. A click on a frozen title sorts the grid and both headers agree.
  void sort_arrow_points_up_for_ascending() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    ResultsGrid* grid = window_->grid();
    grid->sortByColumn(3, Qt::AscendingOrder);
    QCOMPARE(ArrowWidths(grid->horizontalHeader(), 3).first() <
                 ArrowWidths(grid->horizontalHeader(), 3).last(),
             true);
    grid->sortByColumn(3, Qt::DescendingOrder);
    QCOMPARE(ArrowWidths(grid->horizontalHeader(), 3).first() >
                 ArrowWidths(grid->horizontalHeader(), 3).last(),
             true);

    QHeaderView* frozen = grid->frozen()->horizontalHeader();
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(frozen->sectionViewportPosition(1) + 5, frozen->height() / 2));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(frozen->sortIndicatorSection(), 1);
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(frozen->sectionViewportPosition(1) + 5, frozen->height() / 2));
    QCOMPARE(grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(window_->proxy()->index(0, 1).data().toInt(), 8306);
    QVERIFY(ArrowWidths(frozen, 1).first() > ArrowWidths(frozen, 1).last());
  }

 private:
  void OpenWindow() {
    window_ = std::make_unique<ResultsWindow>();
    window_->SetMessageSink([](bool, const QString&, const QString& text) {
      QFAIL(qPrintable("unexpected message: " + text));
    });
    korvane::ResultsSource source;
    source.workdir = market_->workdir();
    source.results_file = market_->workdir() / "Zarek8.TXT";
    QVERIFY(window_->Open(source));
  }

  // The widths of the dark rows of the sort arrow drawn in section `section`, top to bottom.
  static QList<int> ArrowWidths(QHeaderView* header, int section) {
    const QImage image = header->grab().toImage();
    const int left = header->sectionViewportPosition(section);
    const int right = left + header->sectionSize(section);
    QList<int> widths;
    for (int y = 0; y < image.height(); ++y) {
      int dark = 0;
      // The arrow stands at the section's right end, away from its title.
      for (int x = right - 16; x < right - 1; ++x) {
        if (image.pixelColor(x, y).lightness() < 120) ++dark;
      }
      if (dark > 0) widths.append(dark);
    }
    if (widths.isEmpty()) widths.append(0);
    return widths;
  }

  std::unique_ptr<korvane::testing::TempDir> config_;
  std::unique_ptr<MarketFixture> market_;
  std::unique_ptr<ResultsWindow> window_;
};

QTEST_MAIN(ResultsGridTest)
#include "results_grid_test.moc"
