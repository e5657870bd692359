// The results window over the end-to-end screening market and its results file: the header, the
// grid's model under QAbstractItemModelTester, numeric sorting, filtering (the chart always shows
// the row selected), the chart and the explanation following the selection and the code search,
// Up and Down, every column in view, the cells as people read them, the chart's readout against
// the values the criteria compare, its range kept from stock to stock, the verdict naming the
// failing step, the exports with their dated names, opening other results files, and a results
// file that cannot be read; the named screens listed, one run, and the screen of the file shown
// saved under a name.

#include "app/window/results_window.h"

#include <sys/stat.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/explain.h"
#include "analysis/results_export.h"
#include "app/window/chart_readout.h"
#include "app/window/results_grid.h"
#include "app/window/results_model.h"
#include "app/window/stock_chart_view.h"
#include "base/cp932.h"
#include "data/market.h"
#include "screening/result_table.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/settings_cases.h"
#include "tests/support/temp_dir.h"

namespace {

using korvane::ResultsSource;
using korvane::ResultsWindow;
using korvane::ScreeningSettings;
using korvane::testing::MarketFixture;
using korvane::testing::ReadFile;
using korvane::testing::WriteFile;

const std::filesystem::path kFixture = korvane::testing::ScreeningMarketResultsFile();

}  // namespace

class ResultsWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // What the window remembers goes to a folder of this test's own.
    config_ = std::make_unique<korvane::testing::TempDir>();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_->path().string()));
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
    // Typed as people in Japan type: full-width digits and letters, half-width katakana, the
    // ideographic blank, either letter case.
    QTest::newRow("full-width digits") << "８３" << QList<int>{8306};
    QTest::newRow("full-width code") << "１３０１" << QList<int>{1301};
    QTest::newRow("lower-case letters") << "ufj" << QList<int>{8306};
    QTest::newRow("full-width lower case") << "ｕｆｊ" << QList<int>{8306};
    QTest::newRow("half-width katakana") << "ﾄﾖﾀ" << QList<int>{7203};
    QTest::newRow("ideographic blank") << "　" << QList<int>{1301, 7203, 8306};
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

  // The code box reads a code as typed: full-width digits, blanks of either width around it.
  void search_box_reads_codes_as_typed_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("passed");
    QTest::newRow("full-width, not passed") << "１３３２" << 1332 << false;
    QTest::newRow("full-width, a row of the grid") << "８３０６" << 8306 << true;
    QTest::newRow("mixed widths") << "2０01" << 2001 << false;
    QTest::newRow("ideographic blanks") << "　１３０１　" << 1301 << true;
  }
  void search_box_reads_codes_as_typed() {
    QFETCH(QString, typed);
    QFETCH(int, code);
    QFETCH(bool, passed);
    QVERIFY(Open());
    Search(typed);
    Expect(code, passed);
    QCOMPARE(SelectedCode(), passed ? code : 0);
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

  // The exports write the rows as filtered with the file's digits; each suggests a name with the
  // screening date in the folder used last, and the CSV's byte-order mark is chosen as its file
  // type and remembered.
  void exports_grid_and_chart() {
    QVERIFY(Open());
    korvane::testing::TempDir out;
    QString next;
    QList<ResultsWindow::SaveRequest> asked;
    int choose_filter = -1;
    window_->SetSavePathChooser([&](ResultsWindow::SaveRequest& request) {
      asked.append(request);
      if (choose_filter >= 0) request.filter = choose_filter;
      return next;
    });
    window_->findChild<QLineEdit*>("resultsFilter")->setText("8");  // 1301 (極洋 no), 8306
    const auto view = korvane::ParseResultsFile(ReadFile(kFixture), "Zarek8.TXT").value();
    korvane::ResultsFileView shown = view;
    shown.rows = {view.rows[2]};
    shown.count = 1;
    QCOMPARE(ShownCodes(), QList<int>{8306});

    const QString workdir = QString::fromStdString(market_->workdir().string());
    next = QString::fromStdString((out / "grid.csv").string());
    window_->findChild<QPushButton*>("exportCsvButton")->click();
    QCOMPARE(ReadFile(out / "grid.csv"), korvane::ExportSeparated(shown, ',', false));
    QCOMPARE(asked.last().suggested, workdir + "/Zarek8-20240112.csv");
    QCOMPARE(asked.last().filter, 0);
    QCOMPARE(asked.last().filters.size(), 2);
    next = QString::fromStdString((out / "grid.json").string());
    window_->findChild<QPushButton*>("exportJsonButton")->click();
    QCOMPARE(ReadFile(out / "grid.json"), korvane::ExportJson(shown));
    // The folder used last.
    QCOMPARE(asked.last().suggested,
             QString::fromStdString((out / "Zarek8-20240112.json").string()));
    next = QString::fromStdString((out / "chart.png").string());
    window_->findChild<QPushButton*>("exportPngButton")->click();
    QCOMPARE(asked.last().suggested, QString::fromStdString((out / "8306-20240112.png").string()));
    QVERIFY(ReadFile(out / "chart.png").starts_with("\x89PNG"));
    QImage image;
    QVERIFY(image.load(next));
    QCOMPARE(image.size(), QSize(1200, 800));
    window_->SetChartPeriod(korvane::ChartPeriod::kWeekly);
    window_->findChild<QPushButton*>("exportPngButton")->click();
    QVERIFY(asked.last().suggested.endsWith("8306-20240112-週足.png"));

    // With a byte-order mark, chosen once and offered from then on, also in a new window.
    choose_filter = 1;
    next = QString::fromStdString((out / "bom.csv").string());
    window_->findChild<QPushButton*>("exportCsvButton")->click();
    QCOMPARE(ReadFile(out / "bom.csv"), korvane::ExportSeparated(shown, ',', true));
    choose_filter = -1;
    window_ = std::make_unique<ResultsWindow>();
    window_->SetSavePathChooser([&](ResultsWindow::SaveRequest& request) {
      asked.append(request);
      return next;
    });
    window_->SetMessageSink([this](bool critical, const QString&, const QString& text) {
      messages_.append((critical ? "critical|" : "information|") + text);
    });
    QVERIFY(Open());
    next = QString::fromStdString((out / "again.csv").string());
    window_->findChild<QPushButton*>("exportCsvButton")->click();
    QCOMPARE(asked.last().filter, 1);
    QVERIFY(ReadFile(out / "again.csv").starts_with("\xEF\xBB\xBF"));
    QCOMPARE(asked.last().suggested,
             QString::fromStdString((out / "Zarek8-20240112.csv").string()));

    next.clear();  // cancelled: nothing written, nothing said
    window_->findChild<QPushButton*>("exportCsvButton")->click();
    next = QString::fromStdString((out / "missing" / "grid.csv").string());
    window_->findChild<QPushButton*>("exportCsvButton")->click();
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith("critical|ファイル「") && messages_[0].contains("grid.csv"),
             qPrintable(messages_[0]));
  }

  // The filter never leaves the chart on a stock the grid does not select: a row filtered away
  // gives way to the first row shown, or to nothing; the stock chosen comes back with its row.
  void filter_keeps_chart_on_the_selection() {
    QVERIFY(Open());
    auto* filter = window_->findChild<QLineEdit*>("resultsFilter");
    SelectCode(8306);
    ExpectShown(8306);
    filter->setText("zz");
    QCOMPARE(ShownCodes(), QList<int>{});
    ExpectShown(0);
    QVERIFY2(Chart()->message().contains("絞り込みに合う銘柄はありません"),
             qPrintable(Chart()->message()));
    filter->clear();
    ExpectShown(8306);
    filter->setText("7");
    QCOMPARE(ShownCodes(), QList<int>{7203});
    ExpectShown(7203);
    filter->setText("");
    ExpectShown(8306);
    filter->setText("3");  // 1301 and 8306: the stock chosen stays
    ExpectShown(8306);
    // A code searched that did not pass is not the grid's: the filter leaves it shown.
    Search("2001");
    filter->setText("トヨタ");
    QCOMPARE(window_->shown_code(), 2001);
  }

  // At the window's size of 1280 x 820 the grid shows every column.
  void every_column_in_view() {
    QVERIFY(Open());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(window_->size(), QSize(1280, 820));
    auto* grid = window_->grid();
    for (int column = 0; column < 14; ++column) {
      QVERIFY2(grid->columnViewportPosition(column) + grid->columnWidth(column) <=
                   grid->viewport()->width(),
               qPrintable(QString::number(column)));
    }
    QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
  }

  // The grid shows each column at its own precision and says in a tooltip what the file holds;
  // symbols and titles explain themselves.
  void cells_as_people_read_them() {
    korvane::ResultRow row;
    row.code = 5584;
    row.name = "X";
    row.close = 754;
    row.change = 23.09998f;  // the file writes 23.09998
    row.change_symbol = korvane::ChangeSymbol(row.change);
    row.ma5_symbol = row.ma25_symbol = korvane::EncodeCp932("∨").value();
    row.volume_ratio = 2.2f;
    WriteFile(market_->workdir() / "Zarek8.TXT", korvane::EncodeResultsFile(20240112, {row}));
    QVERIFY(Open());
    const auto* model = window_->model();
    const auto cell = [model](int column, int role = Qt::DisplayRole) {
      return model->index(0, column).data(role).toString();
    };
    QCOMPARE(cell(5), QString("23.1"));
    QCOMPARE(cell(5, korvane::ResultsTableModel::kFileTextRole), QString("23.09998"));
    QVERIFY2(cell(5, Qt::ToolTipRole).contains("23.09998"), qPrintable(cell(5, Qt::ToolTipRole)));
    QCOMPARE(cell(3), QString("754"));
    QCOMPARE(cell(12), QString("2.2"));
    QCOMPARE(cell(9), QString("0.0"));
    QCOMPARE(cell(10, Qt::ToolTipRole), QString("∨ 上向きに転じた"));
    QCOMPARE(cell(4, Qt::ToolTipRole), QString("△ 上昇"));
    QVERIFY(
        model->headerData(8, Qt::Horizontal, Qt::ToolTipRole).toString().startsWith("売買指数: "));
    QVERIFY(window_->findChild<QLabel*>("lblSymbolLegend")->text().contains("∧ 下向きに転じた"));
  }

  // The readout under the crosshair holds the very values the criteria compare, at the screening
  // bar and the bar before, and writes them as the explanation does.
  void chart_readout_agrees_with_the_criteria() {
    ScreeningSettings settings = korvane::testing::WithEveryCriterion(ScreeningSettings());
    settings.parameters[korvane::Parameter::kTradingIndexHigh] = "100";
    ResultsSource source;
    source.workdir = market_->workdir();
    source.results_file = market_->workdir() / "Zarek8.TXT";
    source.settings = settings;
    QVERIFY(window_->Open(source));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    auto market = korvane::OpenMarket(market_->workdir());
    QVERIFY(market.ok());
    for (const int code : {1301, 7203, 8306}) {
      SelectCode(code);
      const korvane::StockChart& chart = *Chart()->chart();
      const size_t last = chart.bars.size() - 1;
      const korvane::StockChartLayout layout = Chart()->Layout();
      QVERIFY(layout.first <= last - 1);
      korvane::ScreeningSetup setup;
      setup.market = &*market;
      setup.screen_bar = 300;
      const auto explained =
          korvane::ExplainStocks(setup, korvane::FixedScreeningInputs(settings), {code});
      QVERIFY(explained.ok());
      const korvane::StockExplanation& x = explained->front();
      const auto value = [&x](korvane::Criterion criterion, std::string_view name) {
        for (const korvane::ExplainedStep& step : x.steps) {
          if (step.criterion != criterion) continue;
          for (const korvane::ExplainedValue& v : step.values) {
            if (v.name == name) return v.value;
          }
        }
        return std::nan("");
      };
      using C = korvane::Criterion;
      const struct {
        size_t bar;
        const char* label;
        double expected;
      } cases[] = {
          {last, "終値", value(C::kBandBearish, "close")},
          {last, "始値", value(C::kBandBearish, "open")},
          {last, "5日平均", value(C::kGoldenCross, "short average")},
          {last, "25日平均", value(C::kGoldenCross, "long average")},
          {last, "+1σ", value(C::kBandBearish, "+1 sigma")},
          {last, "+2σ", value(C::kBandUpperZone, "+2 sigma")},
          {last, "+3σ", value(C::kBandUpperZone, "+3 sigma")},
          {last, "中心線", value(C::kBandBearish, "middle line")},
          {last, "売買指数", value(C::kTradingIndex, "trading index")},
          {last - 1, "終値", value(C::kBandBearish, "close of the bar before")},
          {last - 1, "5日平均", value(C::kGoldenCross, "short average of the bar before")},
          {last - 1, "+1σ", value(C::kBandBearish, "+1 sigma of the bar before")},
      };
      for (const auto& c : cases) {
        QTest::mouseMove(Chart(), QPointF(layout.X(c.bar), layout.price.center().y()).toPoint());
        const std::optional<korvane::ChartReadout> readout = Chart()->readout();
        QVERIFY(readout);
        QCOMPARE(readout->index, c.bar);
        const std::optional<korvane::ReadoutItem> item = readout->Item(c.label);
        QVERIFY2(item, c.label);
        QVERIFY2(static_cast<float>(item->value) == static_cast<float>(c.expected),
                 qPrintable(QString("%1 %2: %3 != %4")
                                .arg(code)
                                .arg(c.label)
                                .arg(item->value)
                                .arg(c.expected)));
        QCOMPARE(item->text, QString::fromStdString(
                                 korvane::FormatFloatColumn(static_cast<float>(c.expected))));
      }
      QCOMPARE(Chart()->readout()->date, QString("2024/01/11"));
    }
    QTest::mouseMove(Chart(), QPoint(1, 1));  // over the title: no readout
    QVERIFY(!Chart()->readout());
  }

  // The wheel zooms, dragging pans, and the range stays when Down steps to the next stock and when
  // the period changes back; a double-click brings the default range back.
  void chart_range_stays_from_stock_to_stock() {
    QVERIFY(Open());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    korvane::StockChartView* chart = Chart();
    QCOMPARE(chart->range(), korvane::StockChartView::DefaultRange(korvane::ChartPeriod::kDaily));
    const korvane::StockChartLayout before = chart->Layout();
    QCOMPARE(before.count, size_t{120});
    const QPointF at(before.X(before.first + 60), before.price.center().y());
    QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chart, &wheel);
    QCOMPARE(chart->range().count, 96);  // 120 / 1.25
    // The bar under the mouse stays under it.
    QCOMPARE(chart->Layout().BarAt(at.x()), before.BarAt(at.x()));
    const korvane::ChartRange zoomed = chart->range();
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QTest::mouseMove(chart, (at + QPointF(10 * chart->Layout().Slot(), 0)).toPoint());
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier,
                        (at + QPointF(10 * chart->Layout().Slot(), 0)).toPoint());
    const korvane::ChartRange panned = chart->range();
    QCOMPARE(panned.count, 96);
    QCOMPARE(panned.from_end, zoomed.from_end + 10);  // ten bars further back
    QTest::keyClick(window_.get(), Qt::Key_Down);
    QCOMPARE(window_->shown_code(), 7203);
    QCOMPARE(chart->range(), panned);
    QCOMPARE(chart->Layout().first, static_cast<size_t>(300 - panned.from_end - 96));
    window_->findChild<QToolButton*>("chartWeekly")->click();
    QCOMPARE(chart->chart()->period, korvane::ChartPeriod::kWeekly);
    QCOMPARE(chart->range(), korvane::StockChartView::DefaultRange(korvane::ChartPeriod::kWeekly));
    window_->findChild<QToolButton*>("chartDaily")->click();
    QCOMPARE(chart->range(), panned);
    QTest::mouseDClick(chart, Qt::LeftButton, Qt::NoModifier, at.toPoint());
    QCOMPARE(chart->range(), korvane::StockChartView::DefaultRange(korvane::ChartPeriod::kDaily));
  }

  // The splitters come back where they were left, in the next window too.
  void splitters_are_remembered() {
    QVERIFY(Open());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    const auto splitter = [this](const char* name) { return window_->findChild<QSplitter*>(name); };
    splitter("resultsSplitter")->setSizes({150, 500});
    splitter("chartSplitter")->setSizes({900, 300});
    const QList<int> page = splitter("resultsSplitter")->sizes();
    const QList<int> charts = splitter("chartSplitter")->sizes();
    QVERIFY(page != QList<int>({260, 420}));
    window_->close();
    window_ = std::make_unique<ResultsWindow>();
    QVERIFY(Open());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(splitter("resultsSplitter")->sizes(), page);
    QCOMPARE(splitter("chartSplitter")->sizes(), charts);
  }

  // The weekly chart of the stock shown; the monthly one says why it cannot be drawn without the
  // monthly calendar; the period chosen is remembered.
  void chart_periods() {
    QVERIFY(Open());
    window_->findChild<QToolButton*>("chartWeekly")->click();
    QCOMPARE(window_->chart_period(), korvane::ChartPeriod::kWeekly);
    QVERIFY(Chart()->chart());
    QCOMPARE(Chart()->chart()->bars.back().date, 20240113);
    QCOMPARE(Chart()->chart()->averages, (korvane::AveragePair{13, 26}));
    window_->findChild<QToolButton*>("chartMonthly")->click();
    QVERIFY(!Chart()->chart());
    QVERIFY2(Chart()->message().contains("date.mon"), qPrintable(Chart()->message()));
    window_->findChild<QToolButton*>("chartWeekly")->click();
    window_ = std::make_unique<ResultsWindow>();
    QCOMPARE(window_->chart_period(), korvane::ChartPeriod::kWeekly);
  }

  // The verdict names the step that failed with its values; the explanation can take most of the
  // page and give it back.
  void verdict_names_the_failing_step() {
    QVERIFY(Open());
    Search("2001");
    QVERIFY2(Explanation().contains(
                 "判定: 不合格 — 出来高増加: 出来高倍率 1（条件: 5日平均の1.3倍以上）"),
             qPrintable(Explanation()));
    Search("1301");
    QVERIFY(Explanation().contains("判定: 合格"));
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    auto* view = window_->findChild<QTextBrowser*>("explanationView");
    const QSize small = view->size();
    auto* enlarge = window_->findChild<QToolButton*>("btnExplanationEnlarge");
    enlarge->click();
    QVERIFY(window_->explanation_enlarged());
    QVERIFY2(view->width() > small.width() && view->height() > small.height(),
             qPrintable(QString("%1x%2").arg(view->width()).arg(view->height())));
    enlarge->click();
    QCOMPARE(view->size(), small);
  }

  // ファイル ▸ 開く… opens another results file with the driver and settings of its own folder,
  // and remembers it among the recent files; a file that is gone leaves that list.
  void opens_other_results_files() {
    QVERIFY(Open());
    korvane::testing::TempDir other;
    std::filesystem::copy(market_->workdir(), other.path(),
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(other / "Zarek8Env.csv");
    QString chosen = QString::fromStdString((other / "Zarek8.TXT").string());
    window_->SetOpenPathChooser([&chosen](const QString&, const QString&) { return chosen; });
    window_->findChild<QAction*>("actionOpen")->trigger();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QCOMPARE(window_->session().results_file(), other / "Zarek8.TXT");
    QCOMPARE(window_->session().origin(), korvane::SettingsOrigin::kDesignValues);
    QVERIFY(Chart()->chart());  // the driver of its own folder
    QCOMPARE(window_->shown_code(), 1301);

    auto* recent = window_->findChild<QMenu*>("menuRecent");
    emit recent->aboutToShow();
    QCOMPARE(recent->actions().size(), 2);
    QCOMPARE(recent->actions()[0]->text(), chosen);
    recent->actions()[1]->trigger();
    QCOMPARE(window_->session().results_file(), market_->workdir() / "Zarek8.TXT");
    QCOMPARE(window_->session().origin(), korvane::SettingsOrigin::kSavedFile);

    std::filesystem::remove(other / "Zarek8.TXT");
    QVERIFY(!window_->OpenFile(chosen));
    QCOMPARE(messages_.size(), 1);
    emit recent->aboutToShow();
    QCOMPARE(recent->actions().size(), 1);
  }

  void unreadable_results_file_is_named_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("said");
    QTest::newRow("missing") << QByteArray() << "がありません";
    QTest::newRow("not a results file") << QByteArray("hello\r\n") << "壊れています";
    QTest::newRow("a FIFO") << QByteArray("fifo") << "特殊なファイル";
    QTest::newRow("larger than any results file") << QByteArray("large") << "大きすぎる";
  }
  void unreadable_results_file_is_named() {
    QFETCH(QByteArray, contents);
    QFETCH(QString, said);
    std::filesystem::remove(market_->workdir() / "Zarek8.TXT");
    const auto results = market_->workdir() / "Zarek8.TXT";
    if (contents == "fifo") {
      QCOMPARE(::mkfifo(results.c_str(), 0644), 0);
    } else if (contents == "large") {
      WriteFile(results, "");
      std::filesystem::resize_file(results, korvane::kMaxResultsFileSize + 1);  // sparse
    } else if (!contents.isEmpty()) {
      WriteFile(results, contents.toStdString());
    }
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

  // The named screens of the working directory: one runs as the run button would (the results
  // written and shown, the saved settings left alone); a file without a recorded screen cannot be
  // saved; the screen of a run is saved under a name the same way --save-screen does, asking
  // before a screen is replaced.
  void named_screens_run_and_save() {
    const std::filesystem::path screens = market_->workdir() / "screens";
    WriteFile(screens / "fixture.csv", korvane::testing::ScreeningMarketSettingsFile());
    QVERIFY(Open());
    QCOMPARE(window_->ScreenNames(), QStringList{"fixture"});
    const QString tip =
        window_->findChild<QComboBox*>("namedScreens")->itemData(0, Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains("売買指数 0～50") && tip.contains("東証プライム"), qPrintable(tip));

    // The file opened alone has no screen beside it: nothing to save.
    QList<QString> names;
    window_->SetNamePrompt([&names](const QString&, const QString&) {
      return names.isEmpty() ? QString() : names.takeFirst();
    });
    int questions = 0;
    bool replace = false;
    window_->SetQuestion([&](const QString&, const QString& text) {
      ++questions;
      if (!text.contains("「copy」という名前の条件はすでに保存されています")) return false;
      return replace;
    });
    names = {"copy"};
    window_->findChild<QPushButton*>("saveNamedScreen")->click();
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains("条件の記録（Zarek8.screen.json）がありません"),
             qPrintable(messages_[0]));
    QVERIFY(!std::filesystem::exists(screens / "copy.csv"));
    messages_.clear();

    // The run: by the screen alone, whatever the saved settings say.
    std::filesystem::remove(market_->workdir() / "Zarek8.TXT");
    std::filesystem::remove(market_->workdir() / "Zarek8Env.csv");
    window_->findChild<QPushButton*>("runNamedScreen")->click();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QCOMPARE(ReadFile(market_->workdir() / "Zarek8.TXT"), ReadFile(kFixture));
    QVERIFY(std::filesystem::exists(market_->workdir() / "Zarek8.screen.json"));
    QVERIFY(!std::filesystem::exists(market_->workdir() / "Zarek8Env.csv"));
    QCOMPARE(window_->session().origin(), korvane::SettingsOrigin::kRun);
    QCOMPARE(window_->model()->rowCount(), 3);
    QCOMPARE(Label("lblScreenStatus"), QString("「fixture」で検索しました。"));

    // Names the screens folder cannot take, each told in Japanese; nothing written.
    const struct {
      QString name, said;
    } bad[] = {
        {"", "名前が入力されていません"},   {"a/b", "「/」や「\\」は使えません"},
        {"..", "「..」は使えません"},       {"-x", "先頭に「.」や「-」は使えません"},
        {QString(65, 'x'), "64バイトまで"},
    };
    for (const auto& c : bad) {
      messages_.clear();
      names = {c.name};
      window_->SaveShownScreen();
      QCOMPARE(messages_.size(), 1);
      QVERIFY2(messages_[0].contains(c.said) && messages_[0].contains("例: momentum-30"),
               qPrintable(messages_[0]));
    }
    messages_.clear();
    QCOMPARE(window_->ScreenNames(), QStringList{"fixture"});

    // Saved, byte for byte the screen that ran; a second save asks before replacing.
    names = {"copy"};
    window_->SaveShownScreen();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QCOMPARE(questions, 0);
    QCOMPARE(ReadFile(screens / "copy.csv"), ReadFile(screens / "fixture.csv"));
    QCOMPARE(window_->ScreenNames(), (QStringList{"copy", "fixture"}));
    QCOMPARE(window_->findChild<QComboBox*>("namedScreens")->currentText(), QString("copy"));
    WriteFile(screens / "copy.csv", "old");
    for (const bool answer : {false, true}) {
      replace = answer;
      names = {"copy"};
      window_->SaveShownScreen();
      QCOMPARE(ReadFile(screens / "copy.csv") == "old", !answer);
    }
    QCOMPARE(questions, 2);
    QCOMPARE(ReadFile(screens / "copy.csv"), ReadFile(screens / "fixture.csv"));

    // The file opened again alone is judged by its recorded screen, which can be saved too.
    QVERIFY(
        window_->OpenFile(QString::fromStdString((market_->workdir() / "Zarek8.TXT").string())));
    QCOMPARE(window_->session().origin(), korvane::SettingsOrigin::kRecordedScreen);
    names = {"夜の検索"};
    window_->SaveShownScreen();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QCOMPARE(ReadFile(screens / "夜の検索.csv"), ReadFile(screens / "fixture.csv"));
  }

  // A screen that cannot be read is named in a box, and the results shown stay.
  void named_screen_unreadable() {
    const std::filesystem::path screens = market_->workdir() / "screens";
    WriteFile(screens / "broken.csv", "not settings\r\n");
    QVERIFY(Open());
    QCOMPARE(window_->ScreenNames(), QStringList{"broken"});
    window_->RunNamedScreen("broken");
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains("保存した条件「broken」のファイル") &&
                 messages_[0].contains("broken.csv"),
             qPrintable(messages_[0]));
    QCOMPARE(ReadFile(market_->workdir() / "Zarek8.TXT"), ReadFile(kFixture));
    QCOMPARE(window_->session().origin(), korvane::SettingsOrigin::kSavedFile);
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
  void SelectCode(int code) {
    for (int row = 0; row < window_->proxy()->rowCount(); ++row) {
      if (window_->proxy()->index(row, 1).data().toInt() == code) window_->SelectRow(row);
    }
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

  // The code of the row selected in the grid, 0 when none.
  int SelectedCode() const {
    const QModelIndexList rows =
        window_->findChild<QTableView*>("resultsTable")->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows[0].sibling(rows[0].row(), 1).data().toInt() : 0;
  }
  // The chart, the explanation and the selection all show `code` (0: nothing).
  void ExpectShown(int code) {
    QCOMPARE(SelectedCode(), code);
    QCOMPARE(window_->shown_code(), code);
    QCOMPARE(Chart()->chart() ? Chart()->chart()->code : 0, code);
    if (code) QVERIFY2(Explanation().startsWith(QString::number(code)), qPrintable(Explanation()));
  }

  std::unique_ptr<korvane::testing::TempDir> config_;
  std::unique_ptr<MarketFixture> market_;
  std::unique_ptr<ResultsWindow> window_;
  QStringList messages_;
};

QTEST_MAIN(ResultsWindowTest)
#include "results_window_test.moc"
