// The first run from the desktop entry: without "driver" in the working directory the guide comes
// first, and each of its choices writes "driver" and lets the main window start as usual; started
// any other way, or with a "driver", the start-up is the one it always was.

#include "app/window/first_run.h"

#include <QCommandLinkButton>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/window/program.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using korvane::FirstRunDialog;
using korvane::Program;
using korvane::ProgramOptions;
using korvane::testing::ReadFile;
using korvane::testing::TempDir;
using korvane::testing::WriteFile;

// Two stocks over three days, as an exchange's daily quotes come.
constexpr char kQuotes[] =
    "Date,Code,Open,High,Low,Close,Volume,AdjustmentFactor\n"
    "2024-01-04,7203,2580,2616,2575,2610,18373600,1\n"
    "2024-01-04,6758,12530,12700,12505,12670,4102300,1\n"
    "2024-01-05,7203,2612,2640,2598,2602,15488900,1\n"
    "2024-01-05,6758,12700,12745,12540,12600,3950800,1\n"
    "2024-01-09,7203,2620,2668,2611,2660,20117100,1\n"
    "2024-01-09,6758,12640,12800,12420,12455,5021400,1\n";

bool Exists(const std::filesystem::path& path) { return std::filesystem::exists(path); }

}  // namespace

class FirstRunTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    workdir_ = std::make_unique<TempDir>();
    market_ = std::make_unique<korvane::testing::MarketFixture>();
    korvane::testing::WriteScreeningMarket(*market_);
    messages_.clear();
    ended_ = 0;
    chosen_folder_.reset();
    chosen_files_.clear();
  }
  void cleanup() {
    program_.reset();
    market_.reset();
    workdir_.reset();
  }

  void guide_only_from_the_desktop_without_driver_data() {
    QTest::addColumn<bool>("first_run");
    QTest::addColumn<bool>("driver");
    QTest::addColumn<bool>("guide");
    QTest::newRow("desktop, no driver") << true << false << true;
    QTest::newRow("desktop, driver") << true << true << false;
    QTest::newRow("other start, no driver") << false << false << false;
    QTest::newRow("other start, driver") << false << true << false;
  }
  void guide_only_from_the_desktop_without_driver() {
    QFETCH(bool, first_run);
    QFETCH(bool, driver);
    QFETCH(bool, guide);
    if (driver) {
      korvane::testing::WriteFile(workdir_->path() / "driver",
                                  "\"" + market_->data().string() + "/\"\r\n");
    }
    Start(first_run);
    QCOMPARE(program_->first_run_dialog() != nullptr, guide);
    QCOMPARE(program_->main_window()->isVisible(), !guide);
    if (guide) {
      QVERIFY(program_->first_run_dialog()->isVisible());
      QVERIFY(messages_.isEmpty());
      return;
    }
    // The usual start-up: the dates of the market, or the box about the missing "driver".
    if (driver) {
      QCOMPARE(program_->main_window()->controls().lstDate->count(), 300);
      QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    } else {
      QCOMPARE(messages_.size(), 1);
      QVERIFY2(messages_.front().contains("driver ファイルがありません"), qPrintable(messages_[0]));
    }
  }

  void each_choice_writes_driver_and_starts_as_usual_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");  // the information shown, if any
    QTest::newRow("data folder") << "cmdUseDataFolder"
                                 << "";
    QTest::newRow("CSV files") << "cmdImportCsv"
                               << "CSV ファイルを取り込みました。\n銘柄 3、取引日 3 日";
    QTest::newRow("sample market") << "cmdSampleMarket"
                                   << "";
  }
  void each_choice_writes_driver_and_starts_as_usual() {
    QFETCH(QString, button);
    QFETCH(QString, message);
    chosen_folder_ = market_->data();
    WriteFile(workdir_->path() / "in" / "quotes.csv", kQuotes);
    chosen_files_ = {workdir_->path() / "in" / "quotes.csv"};
    Start(true);
    Click(button);

    QVERIFY(Exists(workdir_->path() / "driver"));
    QVERIFY(!program_->first_run_dialog()->isVisible());
    QVERIFY(program_->main_window()->isVisible());
    QCOMPARE(program_->main_window()->controls().lstDate->count(), 300);
    QCOMPARE(ended_, 0);
    if (message.isEmpty()) {
      QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    } else {
      QCOMPARE(messages_.size(), 1);
      QVERIFY2(messages_.front().startsWith("info|" + message), qPrintable(messages_[0]));
    }
  }

  void a_choice_that_fails_leaves_the_guide_and_writes_nothing_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("folder");  // chosen folder below the working directory, or ""
    QTest::addColumn<QByteArray>("csv");  // the chosen CSV file's bytes, or none
    QTest::addColumn<QString>("message");
    QTest::newRow("not a data folder") << "cmdUseDataFolder"
                                       << "empty" << QByteArray() << "フォルダー「@/empty」は";
    QTest::newRow("folder chooser cancelled") << "cmdUseDataFolder"
                                              << "" << QByteArray() << "";
    QTest::newRow("CSV without prices")
        << "cmdImportCsv"
        << "" << QByteArray("Date,Code\n") << "CSV ファイルを取り込めません。";
    QTest::newRow("file chooser cancelled") << "cmdImportCsv"
                                            << "" << QByteArray() << "";
  }
  void a_choice_that_fails_leaves_the_guide_and_writes_nothing() {
    QFETCH(QString, button);
    QFETCH(QString, folder);
    QFETCH(QByteArray, csv);
    QFETCH(QString, message);
    std::filesystem::path outside = market_->workdir() / "chosen";
    std::filesystem::create_directories(outside / "empty");
    if (!folder.isEmpty()) chosen_folder_ = outside / folder.toStdString();
    if (!csv.isNull()) {
      WriteFile(outside / "quotes.csv", csv.toStdString());
      chosen_files_ = {outside / "quotes.csv"};
    }
    Start(true);
    Click(button);

    QCOMPARE(korvane::testing::ListFiles(workdir_->path()), std::string());
    QVERIFY(program_->first_run_dialog()->isVisible());
    QVERIFY(!program_->main_window()->isVisible());
    if (message.isEmpty()) {
      QVERIFY(messages_.isEmpty());
    } else {
      QCOMPARE(messages_.size(), 1);
      message.replace("@", QString::fromStdString(outside.string()));
      QVERIFY2(messages_.front().startsWith("error|" + message), qPrintable(messages_[0]));
    }
    // The guide stays usable: another choice still works.
    chosen_folder_ = market_->data();
    Click("cmdUseDataFolder");
    QVERIFY(program_->main_window()->isVisible());
  }

  void quitting_the_guide_ends_and_writes_nothing() {
    Start(true);
    Click("cmdQuit");
    QCOMPARE(ended_, 1);
    QVERIFY(!program_->main_window()->isVisible());
    QCOMPARE(korvane::testing::ListFiles(workdir_->path()), std::string());
  }

  void desktop_workdir_is_made_in_the_xdg_data_folder() {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(workdir_->path().string() + "/share"));
    const std::filesystem::path desktop = korvane::DesktopWorkdir();
    if (saved.isNull()) {
      qunsetenv("XDG_DATA_HOME");
    } else {
      qputenv("XDG_DATA_HOME", saved);
    }
    QCOMPARE(desktop, workdir_->path() / "share" / "korvane");
    Start(true, desktop);
    QVERIFY(std::filesystem::is_directory(desktop));
    QVERIFY(program_->first_run_dialog()->isVisible());
  }

 private:
  void Start(bool first_run, std::optional<std::filesystem::path> workdir = std::nullopt) {
    ProgramOptions options;
    options.workdir = workdir ? *workdir : workdir_->path();
    options.first_run = first_run;
    program_ = std::make_unique<Program>(options);
    program_->main_window()->SetMessageSink(
        [this](const QString&, const QString& text) { messages_.append(text); });
    program_->SetProgramEnd([this] { ++ended_; });
    program_->SetFirstRunSetup([this](FirstRunDialog& dialog) {
      FirstRunDialog::Choosers choosers;
      choosers.folder = [this](const QString&) { return chosen_folder_; };
      choosers.files = [this](const QString&, bool many) {
        // The stock list is not chosen.
        return many ? chosen_files_ : std::vector<std::filesystem::path>{};
      };
      choosers.message = [this](bool error, const QString&, const QString& text) {
        messages_.append((error ? "error|" : "info|") + text);
      };
      dialog.SetChoosers(std::move(choosers));
    });
    program_->Start();
  }

  void Click(const QString& name) {
    auto* button = program_->first_run_dialog()->findChild<QPushButton*>(name);
    QVERIFY2(button, qPrintable(name));
    button->click();
  }

  std::unique_ptr<TempDir> workdir_;
  std::unique_ptr<korvane::testing::MarketFixture> market_;
  std::unique_ptr<Program> program_;
  QStringList messages_;
  int ended_ = 0;
  std::optional<std::filesystem::path> chosen_folder_;
  std::vector<std::filesystem::path> chosen_files_;
};

QTEST_MAIN(FirstRunTest)
#include "first_run_test.moc"
