// The program's windows: with --show-results a completed run saves the settings as before and
// opens the results window over the new results; without it the program ends after the run as
// before; --restore-settings starts with the saved settings applied; a run that lets stocks
// through untested is warned of in the results window; --results opens the results window alone,
// reading "driver" and the settings from the file's own folder unless a working directory is
// given. Qt's own dialogs speak Japanese.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "app/window/program.h"
#include "app/window/results_model.h"
#include "app/window/settings_binding.h"
#include "app/window/stock_chart_view.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using korvane::Program;
using korvane::ProgramOptions;
using korvane::testing::ReadFile;

const std::filesystem::path kFixture = korvane::testing::ScreeningMarketResultsFile();

}  // namespace

class WindowProgramTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    market_ = std::make_unique<korvane::testing::MarketFixture>();
    korvane::testing::WriteScreeningMarket(*market_);
    korvane::testing::WriteFile(market_->workdir() / "Zarek8Env.csv",
                                korvane::testing::ScreeningMarketSettingsFile());
    messages_.clear();
    informations_.clear();
    ended_ = 0;
  }
  void initTestCase() {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.path().string()));
  }
  void cleanup() {
    program_.reset();
    market_.reset();
  }

  void run_then_results_window_or_end_data() {
    QTest::addColumn<bool>("show_results");
    QTest::newRow("--show-results") << true;
    QTest::newRow("without it") << false;
  }
  void run_then_results_window_or_end() {
    QFETCH(bool, show_results);
    ProgramOptions options;
    options.workdir = market_->workdir();
    options.show_results = show_results;
    Start(options);
    korvane::FrmZark5* main = program_->main_window();
    QVERIFY(main);
    main->controls().cmdREad->click();
    std::filesystem::remove(market_->workdir() / "Zarek8Env.csv");
    main->controls().cmdExe->click();

    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QCOMPARE(ReadFile(market_->workdir() / "Zarek8.TXT"), ReadFile(kFixture));
    // The settings are saved either way.
    QCOMPARE(ReadFile(market_->workdir() / "Zarek8Env.csv"),
             korvane::testing::ScreeningMarketSettingsFile());
    if (!show_results) {
      QCOMPARE(ended_, 1);
      QVERIFY(!program_->results_window());
      return;
    }
    QCOMPARE(ended_, 0);
    korvane::ResultsWindow* results = program_->results_window();
    QVERIFY(results);
    QVERIFY(results->isVisible());
    QVERIFY(!main->isVisible());
    QCOMPARE(results->model()->rowCount(), 3);
    QCOMPARE(results->session().origin(), korvane::SettingsOrigin::kRun);
    QCOMPARE(results->session().screen_bar(), 300);
    QCOMPARE(results->findChild<QLabel*>("lblSettingsOrigin")->text(),
             QString("この検索の設定です。"));
    QCOMPARE(results->shown_code(), 1301);
    QVERIFY(
        results->findChild<QTextBrowser*>("explanationView")->toPlainText().contains("判定: 合格"));
  }

  // --restore-settings starts with the saved settings applied, as 前回の設定 would; without it the
  // window keeps its design values; with nothing saved yet it starts with them and says nothing.
  void restore_settings_at_start_data() {
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("saved");
    QTest::newRow("--restore-settings") << true << true;
    QTest::newRow("without it") << false << true;
    QTest::newRow("--restore-settings, nothing saved") << true << false;
  }
  void restore_settings_at_start() {
    QFETCH(bool, restore);
    QFETCH(bool, saved);
    if (!saved) std::filesystem::remove(market_->workdir() / "Zarek8Env.csv");
    ProgramOptions options;
    options.workdir = market_->workdir();
    options.show_results = true;
    options.restore_settings = restore;
    Start(options);
    korvane::FrmZark5* main = program_->main_window();
    QVERIFY(main);
    QVERIFY2(messages_.isEmpty() && informations_.isEmpty(),
             qPrintable((messages_ + informations_).join("; ")));
    const korvane::ScreeningSettings shown = korvane::SettingsFromControls(main->controls());
    QCOMPARE(shown == korvane::ScreeningSettings(), !(restore && saved));
    if (!(restore && saved)) return;

    main->controls().cmdExe->click();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QCOMPARE(ReadFile(market_->workdir() / "Zarek8.TXT"), ReadFile(kFixture));
    QCOMPARE(ReadFile(market_->workdir() / "Zarek8Env.csv"),
             korvane::testing::ScreeningMarketSettingsFile());
    QVERIFY(program_->results_window());
    QVERIFY(!program_->results_window()
                 ->findChild<QLabel*>("lblTickWarning")
                 ->isVisibleTo(program_->results_window()));
  }

  // A run whose ticks let stocks through without a test says so in a line of the results window.
  void results_window_warns_of_untested_ticks_data() {
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<bool>("band_test");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no criterion") << QList<int>{} << false
                                  << "注意: 検索条件がひとつも選ばれていません。";
    QTest::newRow("band without a test")
        << QList<int>{5} << false
        << "注意: 「ボリンジャーバンド[＋１シグマ]を陰線で」に「＋１シグマを下抜けた」"
           "「＋１シグマと中心線の間にある」のどちらも選ばれていないため、"
           "この条件ではすべての銘柄が合格します。";
    QTest::newRow("band with a test") << QList<int>{5} << true << "";
  }
  void results_window_warns_of_untested_ticks() {
    QFETCH(QList<int>, ticked);
    QFETCH(bool, band_test);
    QFETCH(QString, warning);
    ProgramOptions options;
    options.workdir = market_->workdir();
    options.show_results = true;
    Start(options);
    korvane::FrmZark5* main = program_->main_window();
    QVERIFY(main);
    for (QCheckBox* box : main->controls().chkKen) box->setChecked(false);
    for (const int k : ticked) main->controls().chkKen[k]->setChecked(true);
    main->controls().chkBoll[0]->setChecked(band_test);
    main->controls().chkBoll[1]->setChecked(false);
    main->controls().cmdExe->click();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    korvane::ResultsWindow* results = program_->results_window();
    QVERIFY(results);
    const auto* line = results->findChild<QLabel*>("lblTickWarning");
    QVERIFY(line);
    QCOMPARE(line->isVisibleTo(results), !warning.isEmpty());
    if (warning.isEmpty()) return;
    QVERIFY2(line->text().startsWith(warning), qPrintable(line->text()));
  }

  void results_alone() {
    korvane::testing::WriteFile(market_->workdir() / "other.TXT", ReadFile(kFixture));
    ProgramOptions options;
    options.workdir = market_->workdir();
    options.results_file = market_->workdir() / "other.TXT";
    Start(options);
    QVERIFY(!program_->main_window());
    QVERIFY(program_->results_window());
    QCOMPARE(program_->results_window()->model()->rowCount(), 3);
    QCOMPARE(program_->results_window()->session().origin(), korvane::SettingsOrigin::kSavedFile);
    QVERIFY(messages_.isEmpty());
  }

  // A results file elsewhere than the current directory reads the driver and the settings of its
  // own folder, or of the folder above a history folder; --workdir still decides when given.
  void results_file_reads_its_own_folder_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("workdir_given");
    QTest::addColumn<bool>("charted");
    QTest::newRow("in its folder") << "Zarek8.TXT" << false << true;
    QTest::newRow("in the history folder") << "history/20240112.TXT" << false << true;
    QTest::newRow("--workdir elsewhere") << "Zarek8.TXT" << true << false;
  }
  void results_file_reads_its_own_folder() {
    QFETCH(QString, file);
    QFETCH(bool, workdir_given);
    QFETCH(bool, charted);
    korvane::testing::TempDir elsewhere;  // no driver there
    korvane::testing::WriteFile(market_->workdir() / file.toStdString(), ReadFile(kFixture));
    ProgramOptions options;
    options.workdir = elsewhere.path();
    options.workdir_given = workdir_given;
    options.results_file = market_->workdir() / file.toStdString();
    Start(options);
    korvane::ResultsWindow* results = program_->results_window();
    QVERIFY(results);
    QCOMPARE(results->model()->rowCount(), 3);
    const auto* chart = results->findChild<korvane::StockChartView*>("chartView");
    QCOMPARE(chart->chart().has_value(), charted);
    if (charted) {
      QCOMPARE(results->session().origin(), korvane::SettingsOrigin::kSavedFile);
      QVERIFY(messages_.isEmpty());
    } else {
      QVERIFY2(chart->message().contains("driver"), qPrintable(chart->message()));
    }
  }

  // Qt's file dialogs and message boxes speak Japanese whatever the system's locale.
  void qt_dialogs_speak_japanese() {
    ProgramOptions options;
    options.workdir = market_->workdir();
    options.results_file = market_->workdir() / "Zarek8.TXT";
    korvane::testing::WriteFile(*options.results_file, ReadFile(kFixture));
    Start(options);
    QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("アドレス:"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString("キャンセル"));
  }

 private:
  void Start(const ProgramOptions& options) {
    program_ = std::make_unique<Program>(options);
    if (program_->main_window()) {
      program_->main_window()->SetMessageSink([this](const QString& title, const QString& text) {
        messages_.append(title + "|" + text);
      });
      program_->main_window()->SetInformationSink(
          [this](const QString& title, const QString& text) {
            informations_.append(title + "|" + text);
          });
      program_->main_window()->SetProgramEnd([this] { ++ended_; });
    }
    program_->SetResultsWindowSetup([this](korvane::ResultsWindow& window) {
      window.SetMessageSink([this](bool, const QString& title, const QString& text) {
        messages_.append(title + "|" + text);
      });
    });
    program_->Start();
  }

  korvane::testing::TempDir config_;
  std::unique_ptr<korvane::testing::MarketFixture> market_;
  std::unique_ptr<Program> program_;
  QStringList messages_;
  QStringList informations_;
  int ended_ = 0;
};

QTEST_MAIN(WindowProgramTest)
#include "window_program_test.moc"
