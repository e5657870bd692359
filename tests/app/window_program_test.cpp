// The program's windows: with --show-results a completed run saves the settings as before and
// opens the results window over the new results; without it the program ends after the run as
// before; --results opens the results window alone.

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "app/window/program.h"
#include "app/window/results_model.h"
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
    ended_ = 0;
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

 private:
  void Start(const ProgramOptions& options) {
    program_ = std::make_unique<Program>(options);
    if (program_->main_window()) {
      program_->main_window()->SetMessageSink([this](const QString& title, const QString& text) {
        messages_.append(title + "|" + text);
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

  std::unique_ptr<korvane::testing::MarketFixture> market_;
  std::unique_ptr<Program> program_;
  QStringList messages_;
  int ended_ = 0;
};

QTEST_MAIN(WindowProgramTest)
#include "window_program_test.moc"
