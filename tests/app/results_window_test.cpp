// The results window over the end-to-end screening market and its results file: the header, the
// grid's model under QAbstractItemModelTester, numeric sorting, filtering, the chart and the
// explanation following the selection and the code search, Up and Down, the exports, and a
// results file that cannot be read.

#include "app/window/results_window.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <string>

#include "app/window/results_model.h"
#include "app/window/stock_chart_view.h"
#include "screening/result_table.h"
#include "screening/results_export.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using korvane::ResultsSource;
using korvane::ResultsWindow;
using korvane::testing::MarketFixture;
using korvane::testing::ReadFile;
using korvane::testing::WriteFile;

const std::filesystem::path kFixture = korvane::testing::ScreeningMarketResultsFile();

}  // namespace

class ResultsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    market_ = std::make_unique<MarketFixture>();
    korvane::testing::WriteScreeningMarket(*market_);
    WriteFile(market_->workdir() / "Zarek8Env.csv",
              korvane::testing::ScreeningMarketSettingsFile());
    WriteFile(market_->workdir() / "Zarek8.TXT", ReadFile(kFixture));
    messages_.clear();
    window_ = std::make_unique<ResultsWindow>();
    window_->SetMessageSink([this](bool critical, const QString&, const QString& text) {
      messages_.append((critical ? "critical|" : "information|") + text);
    });
  }
  void cleanup() {
    window_.reset();
    market_.reset();
  }

  // A results file opened alone: its date and count, and the criteria of the working
  // directory's settings file, labelled as such; the first row shown.
  void opens_results_file_alone() {
    QVERIFY(Open());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QCOMPARE(Label("lblResultsSummary"), QString("検索日付: 2024/01/12　　合格銘柄数: 3"));
    QVERIFY2(
        Label("lblResultsCriteria").contains("売買指数 0～50 ／ 出来高増加 5日平均の1.3倍以上"),
        qPrintable(Label("lblResultsCriteria")));
    QVERIFY(Label("lblResultsCriteria").contains("検索銘柄: 東証プライム"));
    QVERIFY(Label("lblSettingsOrigin").contains("作業フォルダーに保存された設定"));
    QCOMPARE(window_->model()->rowCount(), 3);
    QCOMPARE(window_->model()->columnCount(), 14);
    QCOMPARE(window_->shown_code(), 1301);
    QCOMPARE(window_->tabs()->tabText(0), QString("検索結果"));
  }

  void model_passes_item_model_tester() {
    QVERIFY(Open());
    QAbstractItemModelTester source(window_->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester proxy(window_->proxy(),
                                   QAbstractItemModelTester::FailureReportingMode::QtTest);
    window_->proxy()->sort(3, Qt::DescendingOrder);
    window_->findChild<QLineEdit*>("resultsFilter")->setText("三菱");
    window_->findChild<QLineEdit*>("resultsFilter")->clear();
    QVERIFY(!QTest::currentTestFailed());
  }

  // Closes 510, 1005 and 800: as numbers, not as texts ("1005" < "510").
  void sorts_numbers_as_numbers_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("close ascending")
        << 3 << int(Qt::AscendingOrder) << QList<int>{1301, 8306, 7203};
    QTest::newRow("close descending")
        << 3 << int(Qt::DescendingOrder) << QList<int>{7203, 8306, 1301};
    QTest::newRow("change ascending")
        << 5 << int(Qt::AscendingOrder) << QList<int>{7203, 8306, 1301};
    QTest::newRow("volume descending")
        << 7 << int(Qt::DescendingOrder) << QList<int>{7203, 1301, 8306};
    QTest::newRow("deviation ascending")
        << 9 << int(Qt::AscendingOrder) << QList<int>{8306, 7203, 1301};
  }
  void sorts_numbers_as_numbers() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QList<int>, codes);
    QVERIFY(Open());
    window_->findChild<QTableView*>("resultsTable")
        ->sortByColumn(column, static_cast<Qt::SortOrder>(order));
    QCOMPARE(ShownCodes(), codes);
  }

  void filters_by_code_or_name_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("name") << "トヨタ" << QList<int>{7203};
    QTest::newRow("part of a code") << "83" << QList<int>{8306};
    QTest::newRow("nothing") << "9999" << QList<int>{};
    QTest::newRow("blank") << "  " << QList<int>{1301, 7203, 8306};
  }
  void filters_by_code_or_name() {
    QFETCH(QString, filter);
    QFETCH(QList<int>, codes);
    QVERIFY(Open());
    window_->findChild<QLineEdit*>("resultsFilter")->setText(filter);
    QCOMPARE(ShownCodes(), codes);
  }

  // The chart and the explanation follow the selection, also when Up and Down move it; all the
  // file's stocks are explained by one run.
  void chart_and_explanation_follow_selection() {
    QVERIFY(Open());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    Expect(1301, true);
    QTest::keyClick(window_->findChild<QTableView*>("resultsTable"), Qt::Key_Down);
    Expect(7203, true);
    const korvane::StockChart& chart = *Chart()->chart();
    QCOMPARE(chart.bars.back().close, 1005.0f);
    QCOMPARE(chart.bars.front().close, 1000.0f);  // split-adjusted
    QCOMPARE(chart.averages, (korvane::AveragePair{5, 25}));
    QTest::keyClick(window_.get(), Qt::Key_Down);
    Expect(8306, true);
    QTest::keyClick(window_.get(), Qt::Key_Down);  // the last row stays selected
    Expect(8306, true);
    QTest::keyClick(window_.get(), Qt::Key_Up);
    Expect(7203, true);
    QCOMPARE(window_->session().explanation_runs(), 1);
  }

  // A code typed into the search box: a stock that did not pass shows its chart and its
  // explanation, explained once; a stock of the grid selects its row, even when filtered away.
  void search_box_shows_any_code() {
    QVERIFY(Open());
    Search("2001");
    Expect(2001, false);
    QVERIFY(Explanation().contains("出来高増加"));
    QVERIFY(Explanation().contains("5日平均の1.3倍以上"));
    QVERIFY(!Explanation().contains("結果ファイルにありますが"));
    QCOMPARE(
        window_->findChild<QTableView*>("resultsTable")->selectionModel()->selectedRows().size(),
        0);
    const int runs = window_->session().explanation_runs();
    Search("1332");
    Expect(1332, false);
    QVERIFY(Explanation().contains("週足の日数"));
    Search("2001");
    QCOMPARE(window_->session().explanation_runs(), runs + 1);  // 2001 was kept

    window_->findChild<QLineEdit*>("resultsFilter")->setText("トヨタ");
    Search("8306");
    Expect(8306, true);
    QCOMPARE(ShownCodes().size(), 3);

    Search("abc");
    QVERIFY(Explanation().contains("4桁までの数字"));
  }

  // A file made with other settings than the saved ones: its stocks that do not pass now say so.
  void explanation_points_out_other_settings() {
    WriteFile(market_->workdir() / "Zarek8Env.csv",
              "1,0,0,0,1,0,0,0,0,0\r\n\"0\",\"40\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\",\"10\","
              "\"5\",\"25\",\"9\",\"3\",\"3\",\"0\",\"20\"\r\n0,0\r\n0\r\n0\r\n2,\"\"\r\n");
    QVERIFY(Open());
    Expect(1301, false);  // trading index 43.71 is above 40
    QVERIFY(Explanation().contains("結果ファイルにありますが"));
  }

  void exports_grid_and_chart() {
    QVERIFY(Open());
    korvane::testing::TempDir out;
    QString next;
    window_->SetSavePathChooser(
        [&next](const QString&, const QString&, const QString&) { return next; });
    window_->findChild<QLineEdit*>("resultsFilter")->setText("8");  // 1301 (極洋 no), 8306
    const auto view = korvane::ParseResultsFile(ReadFile(kFixture), "Zarek8.TXT").value();
    korvane::ResultsFileView shown = view;
    shown.rows = {view.rows[2]};
    shown.count = 1;
    QCOMPARE(ShownCodes(), QList<int>{8306});

    next = QString::fromStdString((out / "grid.csv").string());
    window_->findChild<QPushButton*>("exportCsvButton")->click();
    QCOMPARE(ReadFile(out / "grid.csv"), korvane::ExportSeparated(shown, ',', false));
    next = QString::fromStdString((out / "grid.json").string());
    window_->findChild<QPushButton*>("exportJsonButton")->click();
    QCOMPARE(ReadFile(out / "grid.json"), korvane::ExportJson(shown));
    next = QString::fromStdString((out / "chart.png").string());
    window_->findChild<QPushButton*>("exportPngButton")->click();
    QVERIFY(ReadFile(out / "chart.png").starts_with("\x89PNG"));
    QImage image;
    QVERIFY(image.load(next));
    QCOMPARE(image.size(), QSize(1200, 800));

    next.clear();  // cancelled: nothing written, nothing said
    window_->findChild<QPushButton*>("exportCsvButton")->click();
    next = QString::fromStdString((out / "missing" / "grid.csv").string());
    window_->findChild<QPushButton*>("exportCsvButton")->click();
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith("critical|ファイル「") && messages_[0].contains("grid.csv"),
             qPrintable(messages_[0]));
  }

  void unreadable_results_file_is_named_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << QByteArray() << "がありません";
    QTest::newRow("not a results file") << QByteArray("hello\r\n") << "壊れています";
  }
  void unreadable_results_file_is_named() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, said);
    std::filesystem::remove(market_->workdir() / "Zarek8.TXT");
    if (!contents.isEmpty()) WriteFile(market_->workdir() / "Zarek8.TXT", contents.toStdString());
    QVERIFY(!Open());
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith("critical|検索結果ファイル「"), qPrintable(messages_[0]));
    QVERIFY(messages_[0].contains("Zarek8.TXT"));
    QVERIFY2(messages_[0].contains(said), qPrintable(messages_[0]));
    QCOMPARE(window_->model()->rowCount(), 0);
  }

  // Without a market the grid still shows; the panes say why there is no chart.
  void no_market_still_shows_grid() {
    std::filesystem::remove(market_->workdir() / "driver");
    QVERIFY(Open());
    QCOMPARE(window_->model()->rowCount(), 3);
    QVERIFY(!Chart()->chart());
    QVERIFY2(Chart()->message().contains("driver"), qPrintable(Chart()->message()));
    QVERIFY(Explanation().contains("マーケットデータを開けない"));
  }

 private:
  bool Open() {
    ResultsSource source;
    source.workdir = market_->workdir();
    source.results_file = market_->workdir() / "Zarek8.TXT";
    return window_->Open(source);
  }
  QString Label(const char* name) const { return window_->findChild<QLabel*>(name)->text(); }
  korvane::StockChartView* Chart() const {
    return window_->findChild<korvane::StockChartView*>("chartView");
  }
  QString Explanation() const {
    return window_->findChild<QTextBrowser*>("explanationView")->toPlainText();
  }
  void Search(const QString& text) {
    window_->findChild<QLineEdit*>("codeSearch")->setText(text);
    window_->findChild<QPushButton*>("codeSearchButton")->click();
  }
  QList<int> ShownCodes() const {
    QList<int> codes;
    const auto* proxy = window_->proxy();
    for (int row = 0; row < proxy->rowCount(); ++row) {
      codes.append(proxy->index(row, 1).data().toInt());
    }
    return codes;
  }
  // The chart and the explanation show `code`, which passes or not.
  void Expect(int code, bool passed) {
    QCOMPARE(window_->shown_code(), code);
    QVERIFY(Chart()->chart());
    QCOMPARE(Chart()->chart()->code, code);
    QCOMPARE(Chart()->chart()->screen_date, 20240112);
    const QString text = Explanation();
    QVERIFY2(text.startsWith(QString::number(code)), qPrintable(text));
    QVERIFY2(text.contains(passed ? "判定: 合格" : "判定: 不合格"), qPrintable(text));
  }

  std::unique_ptr<MarketFixture> market_;
  std::unique_ptr<ResultsWindow> window_;
  QStringList messages_;
};

QTEST_MAIN(ResultsWindowTest)
#include "results_window_test.moc"
