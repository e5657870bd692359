// The backtest tab of the results window on a sample market: it runs only on request, its tables
// and chart are the core's summary and cumulative returns to the last bit, the dates and holding
// periods chosen run as `korvane-cli backtest --from --to --hold` does and export the same CSV and
// JSON bytes, one stock's hits show against the same baseline, 中止 ends a backtest with nothing
// shown and the next one still runs, closing the window during a backtest stops it, and a
// backtest that cannot run says why in Japanese.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "analysis/backtest.h"
#include "analysis/backtest_summary.h"
#include "app/window/backtest_chart_view.h"
#include "app/window/backtest_text.h"
#include "app/window/backtest_view.h"
#include "app/window/results_window.h"
#include "data/market.h"
#include "samplemarket/sample_market.h"
#include "settings/settings_file.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/run_cli.h"
#include "tests/support/settings_cases.h"
#include "tests/support/temp_dir.h"

namespace {

using korvane::BacktestSummary;
using korvane::BacktestView;
using korvane::ResultsWindow;
using korvane::ScreeningSettings;

constexpr int kWaitMs = 120000;

const std::filesystem::path kResultsFixture = korvane::testing::ScreeningMarketResultsFile();

ScreeningSettings DemoSettings() {
  auto demo = korvane::testing::DemoSettingsForEveryStock();
  if (!demo.ok()) qFatal("cannot read the demo settings");
  return *demo;
}

ScreeningSettings TradingIndexSettings() {
  ScreeningSettings settings;
  settings.universe.choice = korvane::kUniverseAllStocks;
  settings.switches.Tick(korvane::Criterion::kTradingIndex);
  settings.parameters[korvane::Parameter::kTradingIndexHigh] = "60";
  return settings;
}

// Stands for a cell without a number (QList comparison is exact, but NaN equals nothing).
constexpr double kNone = -1e300;

// The numbers behind a table's cells, row by row; kNone for a cell without one.
QList<QList<double>> Values(const QTableWidget* table) {
  QList<QList<double>> rows;
  for (int r = 0; r < table->rowCount(); ++r) {
    QList<double> row;
    for (int c = 0; c < table->columnCount(); ++c) {
      const QVariant value = table->item(r, c)->data(Qt::UserRole);
      row.append(value.isValid() ? value.toDouble() : kNone);
    }
    rows.append(row);
  }
  return rows;
}

QList<double> Optional(const std::optional<double>& value) { return {value ? *value : kNone}; }

}  // namespace

class BacktestTabTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    korvane::SampleMarketOptions options;
    options.stocks = 300;
    QVERIFY(korvane::WriteSampleMarket(dir_.path(), options).ok());
    korvane::testing::WriteFile(dir_ / "Zarek8.TXT", korvane::testing::ReadFile(kResultsFixture));
  }
  void init() {
    messages_.clear();
    config_ = std::make_unique<korvane::testing::TempDir>();
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_->path().string()));
  }
  void cleanup() { window_.reset(); }

  void runs_only_on_request() {
    Open(DemoSettings());
    QCOMPARE(window_->tabs()->count(), 2);
    QCOMPARE(window_->tabs()->tabText(1), QString("バックテスト"));
    window_->tabs()->setCurrentIndex(1);
    QTest::qWait(50);
    QVERIFY(!View()->running());
    QVERIFY(!View()->summary());
    QVERIFY(Button("btnBacktestRun")->isEnabled());
    QVERIFY(!Button("btnBacktestStop")->isEnabled());
    QCOMPARE(Table("backtestReturns")->rowCount(), 0);
    QVERIFY(Chart()->points().empty());
    QVERIFY(Chart()->message().contains("バックテストを実行すると"));
  }

  // The tab names the criteria it screens by with their numbers, in the screen record's words.
  void names_the_criteria_with_their_numbers_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("text");
    QTest::newRow("demo settings")
        << 0
        << "検索条件　売買指数：0～60 ／ ゴールデンクロス：5日線が25日線を上抜いた ／ "
           "出来高増加：5日平均の1.3倍以上　　検索銘柄　全銘柄";
    QTest::newRow("trading index 0 to 60") << 1 << "検索条件　売買指数：0～60　　検索銘柄　全銘柄";
    QTest::newRow("no criterion") << 2 << "検索条件　（なし）　　検索銘柄　全銘柄";
  }
  void names_the_criteria_with_their_numbers() {
    QFETCH(int, which);
    QFETCH(QString, text);
    ScreeningSettings none;
    none.universe.choice = korvane::kUniverseAllStocks;
    Open(which == 0 ? DemoSettings() : which == 1 ? TradingIndexSettings() : none);
    QCOMPARE(View()->findChild<QLabel*>("backtestCriteria")->text(), text);
  }

  // Every number of the three tables, and every point of the chart, is the core's.
  void shows_the_core_summary_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("demo settings") << 0;
    QTest::newRow("trading index 0 to 60") << 1;
  }
  void shows_the_core_summary() {
    QFETCH(int, which);
    const ScreeningSettings settings = which == 0 ? DemoSettings() : TradingIndexSettings();
    Open(settings);
    QVERIFY(RunToEnd());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QVERIFY(View()->summary());

    auto market = korvane::OpenMarket(dir_.path());
    QVERIFY(market.ok());
    const korvane::CriteriaParams params = *korvane::ConvertCriteriaParams(settings);
    korvane::BacktestOptions options =
        korvane::DefaultBacktestBars(*market, params, settings.switches);
    options.holds = {1, 5, 20};
    auto result = korvane::RunBacktest(*market, settings, options);
    QVERIFY(result.ok());
    const BacktestSummary expected = korvane::SummarizeBacktest(*result);
    QVERIFY(expected.hits > 0);

    // 対象期間 has no number; then the dates, the hits, and the hits per date.
    QCOMPARE(Values(Table("backtestOverview")),
             (QList<QList<double>>{{kNone, kNone},
                                   {kNone, double(expected.dates)},
                                   {kNone, double(expected.hits)},
                                   {kNone, expected.hits_per_date_mean},
                                   {kNone, double(expected.hits_per_date_min)},
                                   {kNone, double(expected.hits_per_date_max)}}));
    QList<QList<double>> returns;
    for (const korvane::HoldSummary& hold : expected.holds) {
      for (const korvane::ReturnStats& stats : {hold.hits, hold.baseline, hold.reference}) {
        returns.append(
            {kNone, kNone, double(stats.count), stats.mean, stats.median, stats.positive_share});
      }
    }
    QCOMPARE(Values(Table("backtestReturns")), returns);
    QCOMPARE(Table("backtestReturns")->item(0, 3)->text(),
             korvane::PercentText(expected.holds[0].hits.mean));
    QCOMPARE(Table("backtestReturns")->item(0, 1)->text(), QString("該当銘柄"));
    QCOMPARE(Table("backtestReturns")->item(7, 0)->text(), QString("20日"));
    QCOMPARE(Table("backtestReturns")->item(8, 1)->text(), QString("指数1001"));

    QList<QList<double>> months;
    for (const korvane::MonthSummary& month : expected.months) {
      QList<double> row = {kNone, double(month.dates), double(month.hits)};
      for (size_t h = 0; h < month.hit_mean.size(); ++h) {
        row << Optional(month.hit_mean[h]) << Optional(month.baseline_mean[h]);
      }
      months.append(row);
    }
    QCOMPARE(Values(Table("backtestMonths")), months);

    const std::vector<korvane::EquityPoint> points = korvane::CumulativeReturns(*result);
    QVERIFY(!points.empty());
    QCOMPARE(Chart()->points().size(), points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      QCOMPARE(Chart()->points()[k].date, points[k].date);
      // Exact: QCOMPARE would allow a fuzzy difference between doubles.
      QVERIFY(Chart()->points()[k].portfolio == points[k].portfolio);
      QVERIFY(Chart()->points()[k].baseline == points[k].baseline);
    }
    QVERIFY2(Status().startsWith("バックテストが終わりました"), qPrintable(Status()));
    // The baseline is the universe searched, not universe 0 (全銘柄).
    QVERIFY(
        korvane::BacktestChartLegend(points)[1].text.startsWith("ベースライン（検索銘柄すべて） "));
  }

  // The dates and holding periods chosen: the hits and summary export as the command line writes
  // them for the same options; the file names carry the dates.
  void chosen_options_export_as_the_command_line() {
    const ScreeningSettings settings = DemoSettings();
    Open(settings);
    auto* from = View()->findChild<QComboBox*>("backtestFrom");
    auto* to = View()->findChild<QComboBox*>("backtestTo");
    QCOMPARE(to->count(), 300);
    QCOMPARE(to->currentData().toInt(), 300);
    from->setCurrentIndex(from->findData(150));
    to->setCurrentIndex(to->findData(280));
    View()->findChild<QLineEdit*>("backtestHolds")->setText("１、3,10");  // full-width too
    QVERIFY(RunToEnd());
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QCOMPARE(View()->options().from_bar, 150);
    QCOMPARE(View()->options().to_bar, 280);
    QCOMPARE(View()->options().holds, (std::vector<int>{1, 3, 10}));
    // The tab keeps no list of hits: they are formed again where they are summed and written, so
    // its memory does not grow with them.
    QVERIFY(View()->shown()->hits.empty() && !View()->shown()->hits_kept);

    korvane::testing::TempDir out;
    QStringList suggested;
    QString next;
    window_->SetSavePathChooser([&](ResultsWindow::SaveRequest& request) {
      suggested << request.suggested;
      return next;
    });
    next = QString::fromStdString((out / "window.csv").string());
    Button("btnBacktestCsv")->click();
    next = QString::fromStdString((out / "window.json").string());
    Button("btnBacktestJson")->click();
    const QString dates = QString("backtest-%1-%2")
                              .arg(View()->summary()->first_date)
                              .arg(View()->summary()->last_date);
    QVERIFY2(suggested.value(0).endsWith(dates + ".csv"), qPrintable(suggested.join("; ")));
    QVERIFY(suggested.value(1).endsWith(dates + ".json"));

    korvane::testing::WriteFile(out / "settings.csv", *korvane::EncodeSettingsFile(settings));
    const korvane::testing::CliResult cli = korvane::testing::RunCli(
        out.path(), "backtest -C " + korvane::testing::ShellQuote(dir_.path()) + " --settings " +
                        korvane::testing::ShellQuote(out / "settings.csv") +
                        " --from 150 --to 280 --hold 1,3,10 --csv " +
                        korvane::testing::ShellQuote(out / "cli.csv") + " --json " +
                        korvane::testing::ShellQuote(out / "cli.json"));
    QVERIFY2(cli.exit_code == 0, cli.err.c_str());
    QVERIFY(!korvane::testing::ReadFile(out / "cli.csv").empty());
    QVERIFY(korvane::testing::ReadFile(out / "window.csv") ==
            korvane::testing::ReadFile(out / "cli.csv"));
    QVERIFY(korvane::testing::ReadFile(out / "window.json") ==
            korvane::testing::ReadFile(out / "cli.json"));
  }

  // Options the tab cannot run say so, and nothing starts.
  void refuses_options_it_cannot_run_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("holds");
    QTest::addColumn<QString>("stock");
    QTest::addColumn<QString>("said");
    QTest::newRow("from after to") << 290 << "1,5,20"
                                   << ""
                                   << "開始日（";
    QTest::newRow("a hold too long") << 100 << "1,300"
                                     << ""
                                     << "保有期間「1,300」が使えません";
    QTest::newRow("a hold twice") << 100 << "5,5"
                                  << ""
                                  << "保有期間「5,5」";
    QTest::newRow("no hold") << 100 << ""
                             << ""
                             << "保有期間「」";
    QTest::newRow("not a code") << 100 << "1"
                                << "abc"
                                << "銘柄「abc」は銘柄コードではありません";
  }
  void refuses_options_it_cannot_run() {
    QFETCH(int, from);
    QFETCH(QString, holds);
    QFETCH(QString, stock);
    QFETCH(QString, said);
    Open(DemoSettings());
    auto* to = View()->findChild<QComboBox*>("backtestTo");
    to->setCurrentIndex(to->findData(280));
    auto* first = View()->findChild<QComboBox*>("backtestFrom");
    first->setCurrentIndex(first->findData(from));
    View()->findChild<QLineEdit*>("backtestHolds")->setText(holds);
    View()->findChild<QLineEdit*>("backtestStock")->setText(stock);
    Button("btnBacktestRun")->click();
    QVERIFY(!View()->running());
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains(said), qPrintable(messages_[0]));
  }

  // One stock's hits against the whole universe's baseline: at once from the backtest shown, and
  // from the grid's context menu; its export holds that stock alone.
  void one_stocks_hits() {
    Open(DemoSettings());
    QVERIFY(RunToEnd());
    const korvane::BacktestResult whole = *View()->shown();
    // The tab keeps no hit list; its hits are formed again one at a time.
    std::vector<korvane::BacktestHit> hits;
    korvane::ForEachHit(whole, [&hits](const korvane::BacktestHit& hit) { hits.push_back(hit); });
    QVERIFY(hits.size() > 1);
    const int code = hits[hits.size() / 2].code;
    View()->ShowStock(code);
    QVERIFY(!View()->running());  // the same options: no new run
    const korvane::BacktestResult narrowed = korvane::HitsOfStock(whole, code);
    QCOMPARE(View()->shown()->hits.size(), narrowed.hits.size());
    for (const korvane::BacktestHit& hit : View()->shown()->hits) QCOMPARE(hit.code, code);
    QCOMPARE(View()->summary()->hits, korvane::SummarizeBacktest(narrowed).hits);
    QCOMPARE(View()->summary()->holds[0].baseline.count,
             korvane::SummarizeBacktest(whole).holds[0].baseline.count);
    QVERIFY2(Status().contains(QString("銘柄 %1 の該当は").arg(code)), qPrintable(Status()));
    QCOMPARE(Table("backtestReturns")->item(1, 1)->text(), QString("ベースライン"));
    View()->ShowStock(0);
    QCOMPARE(korvane::HitCount(*View()->shown()), hits.size());

    // From the grid: row 0 of the results is 1301; the hold changed, so it runs again.
    View()->findChild<QLineEdit*>("backtestHolds")->setText("1,2");
    QSignalSpy finished(View(), &BacktestView::finished);
    window_->BacktestRow(0);
    QCOMPARE(window_->tabs()->currentWidget(), View());
    QVERIFY(View()->running());
    QVERIFY(finished.wait(kWaitMs));
    QCOMPARE(View()->findChild<QLineEdit*>("backtestStock")->text(), QString("1301"));
    for (const korvane::BacktestHit& hit : View()->shown()->hits) QCOMPARE(hit.code, 1301);
  }

  // The progress shows its whole text, "1125 / 1650 銘柄" of a whole market included, beside the
  // long status line of a backtest running.
  void progress_is_not_clipped() {
    Open(DemoSettings());
    window_->show();
    window_->tabs()->setCurrentIndex(1);
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    auto* progress = View()->findChild<QProgressBar*>("backtestProgress");
    progress->setRange(0, 1650);
    progress->setValue(1125);
    progress->setVisible(true);
    View()
        ->findChild<QLabel*>("lblBacktestStatus")
        ->setText("バックテストを実行しています（2025/12/04～2026/12/11 の 248 日）…");
    QTest::qWait(50);
    QCOMPARE(progress->text(), QString("1125 / 1650 銘柄"));
    QVERIFY2(progress->fontMetrics().horizontalAdvance(progress->text()) + 20 <= progress->width(),
             qPrintable(QString::number(progress->width())));
  }

  // 中止 right after the start: nothing is shown, the buttons are back, and the next backtest runs.
  void stop_shows_nothing_and_the_next_one_runs() {
    Open(DemoSettings());
    QSignalSpy finished(View(), &BacktestView::finished);
    Button("btnBacktestRun")->click();
    QVERIFY(View()->running());
    QVERIFY(!Button("btnBacktestRun")->isEnabled());
    Button("btnBacktestStop")->click();
    QVERIFY(finished.wait(kWaitMs));
    QVERIFY(!View()->running());
    QVERIFY(!View()->summary());
    QCOMPARE(Table("backtestReturns")->rowCount(), 0);
    QCOMPARE(Status(), QString("バックテストを中止しました。"));
    QVERIFY(messages_.isEmpty());
    QVERIFY(Button("btnBacktestRun")->isEnabled());
    QVERIFY(RunToEnd());
    QVERIFY(View()->summary());
  }

  // The window closed during a backtest waits for it to stop, and nothing is left running.
  void closing_during_a_backtest_stops_it() {
    Open(DemoSettings());
    Button("btnBacktestRun")->click();
    QVERIFY(View()->running());
    window_.reset();
    QVERIFY(messages_.isEmpty());
  }

  void refusals_say_why_data() {
    QTest::addColumn<bool>("market");
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("said");
    QTest::newRow("no market") << false << ""
                               << "マーケットデータを開けないため、バックテストは";
    QTest::newRow("unusable parameter") << true << "abc"
                                        << "設定の 売買指数 の欄「abc」が使えない";
  }
  void refusals_say_why() {
    QFETCH(bool, market);
    QFETCH(QString, parameter);
    QFETCH(QString, said);
    korvane::testing::TempDir workdir;
    if (market) {
      std::filesystem::copy(dir_.path(), workdir.path(), std::filesystem::copy_options::recursive);
    } else {
      korvane::testing::WriteFile(workdir / "Zarek8.TXT",
                                  korvane::testing::ReadFile(kResultsFixture));
    }
    ScreeningSettings settings = DemoSettings();
    if (!parameter.isEmpty()) {
      settings.parameters[korvane::Parameter::kTradingIndexLow] = parameter.toStdString();
    }
    Open(settings, workdir.path());
    Button("btnBacktestRun")->click();
    QVERIFY(!View()->running());
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith("critical|"), qPrintable(messages_[0]));
    QVERIFY2(messages_[0].contains(said), qPrintable(messages_[0]));
    if (!market) QVERIFY2(messages_[0].contains("driver"), qPrintable(messages_[0]));
  }

 private:
  void Open(const ScreeningSettings& settings, std::filesystem::path workdir = {}) {
    if (workdir.empty()) workdir = dir_.path();
    window_ = std::make_unique<ResultsWindow>();
    window_->SetMessageSink([this](bool critical, const QString&, const QString& text) {
      messages_.append((critical ? "critical|" : "information|") + text);
    });
    korvane::ResultsSource source;
    source.workdir = workdir;
    source.results_file = workdir / "Zarek8.TXT";
    source.settings = settings;
    QVERIFY(window_->Open(source));
  }
  // Clicks the run button and waits for the backtest to end.
  bool RunToEnd() {
    QSignalSpy finished(View(), &BacktestView::finished);
    Button("btnBacktestRun")->click();
    return View()->running() && finished.wait(kWaitMs) && !View()->running();
  }
  BacktestView* View() const { return window_->backtest(); }
  QPushButton* Button(const char* name) const { return View()->findChild<QPushButton*>(name); }
  QTableWidget* Table(const char* name) const { return View()->findChild<QTableWidget*>(name); }
  korvane::BacktestChartView* Chart() const {
    return View()->findChild<korvane::BacktestChartView*>("backtestChart");
  }
  QString Status() const { return View()->findChild<QLabel*>("lblBacktestStatus")->text(); }

  korvane::testing::TempDir dir_;
  std::unique_ptr<korvane::testing::TempDir> config_;
  std::unique_ptr<ResultsWindow> window_;
  QStringList messages_;
};

QTEST_MAIN(BacktestTabTest)
#include "backtest_tab_test.moc"
