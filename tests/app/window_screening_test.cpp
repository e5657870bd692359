// The run button with the real screening run over a small market: the results file it writes
// against the command line's, the status lines, the buttons pressed while it runs, closing the
// window, the universe builder's failure box, refused runs and files that cannot be read or
// written.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/window/frm_zark5.h"
#include "app/window/screening_runner.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using korvane::RunHost;
using korvane::RunOutcome;
using korvane::testing::MarketFixture;
using korvane::testing::ReadFile;
using korvane::testing::ScreeningMarketSettingsFile;
using korvane::testing::WriteFile;
using korvane::testing::WriteScreeningMarket;

const char kSettingsFile[] = "Zarek8Env.csv";
const char kResultsFile[] = "Zarek8.TXT";

// The date and count lines of a results file, in print form.
std::string Head(const std::string& date, int count) {
  return " " + date + " \r\n " + std::to_string(count) + " \r\n";
}

int LineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Records the text of a line edit at each of its paints.
class PaintRecorder : public QObject {
 public:
  explicit PaintRecorder(QLineEdit* line) : line_(line) { line->installEventFilter(this); }
  QStringList texts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == line_ && event->type() == QEvent::Paint) texts.append(line_->text());
    return false;
  }

 private:
  QLineEdit* line_;
};

}  // namespace

class WindowScreeningTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    market_ = std::make_unique<MarketFixture>();
    WriteScreeningMarket(*market_);
    WriteFile(Workdir(kSettingsFile), ScreeningMarketSettingsFile());
    messages_.clear();
    ended_ = 0;
  }
  void cleanup() {
    window_.reset();
    market_.reset();
  }

  // A click on the run button writes the very bytes the command line writes for the same
  // settings and date, saves the settings and ends the program; the status lines show their final
  // texts at the end.
  void run_writes_what_command_line_writes() {
    QProcess cli;
    cli.start(KORVANE_CLI_PATH, {"screen", "-C", QString::fromStdString(Workdir().string())});
    QVERIFY(cli.waitForFinished(60000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    const std::string expected = ReadFile(Workdir(kResultsFile));
    QVERIFY(expected.starts_with(Head("20240112", 3)));
    std::filesystem::remove(Workdir(kResultsFile));

    StartWithMarketSettings();
    const auto& lines = window_->controls().txtBmenu;
    window_->controls().cmdExe->click();

    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QCOMPARE(ended_, 1);
    QVERIFY(!window_->running());
    QVERIFY(ReadFile(Workdir(kResultsFile)) == expected);
    QCOMPARE(ReadFile(Workdir(kSettingsFile)), ScreeningMarketSettingsFile());
    QCOMPARE(lines[0]->text(), QString("  検索日付：2024/01/12"));
    QCOMPARE(lines[1]->text(), QString("銘柄数: 9/ 9"));
    QCOMPARE(lines[2]->text(), QString("銘柄 9984 ソフトバンクＧ  "));
    QCOMPARE(lines[4]->text(), QString("合格銘柄数: 3 銘柄 8306   三菱ＵＦＪ   "));
  }

  // During a run the status lines are never painted per change: with showings far apart they are
  // painted only at the end, with the final texts; with a showing at every yield each paint
  // shows a text the run set, and the last paint the final one.
  void status_lines_painted_at_bounded_rate_data() {
    QTest::addColumn<int>("interval");
    QTest::newRow("showings far apart") << 3600 * 1000;
    QTest::newRow("a showing at every yield") << 0;
  }
  void status_lines_painted_at_bounded_rate() {
    QFETCH(int, interval);
    StartWithMarketSettings();
    window_->SetStatusPaintInterval(interval);
    QLineEdit* count_line = window_->controls().txtBmenu[1];
    QCoreApplication::processEvents();
    PaintRecorder painted(count_line);
    QStringList set;
    connect(window_.get(), &korvane::FrmZark5::statusLineChanged, this,
            [&set](int index, const QString& text) {
              if (index == 1) set.append(text);
            });
    window_->controls().cmdExe->click();

    QCOMPARE(ended_, 1);
    QVERIFY(set.size() > 9);  // the universe build's lines, then one per record
    QCOMPARE(set.back(), QString("銘柄数: 9/ 9"));
    QVERIFY(!painted.texts.isEmpty());
    QCOMPARE(painted.texts.back(), set.back());
    if (interval > 0) {
      for (const QString& text : painted.texts) QCOMPARE(text, set.back());  // at the end only
    }
    QVERIFY2(painted.texts.size() < set.size(), qPrintable(painted.texts.join("; ")));
    for (const QString& text : painted.texts) QVERIFY2(set.contains(text), qPrintable(text));
  }

  // The run reads the bounds of criterion 0 for every stock: raising the upper bound while it
  // works lets 7974 (trading index 54.83) pass, and the saved settings hold the new bound.
  void run_reads_inputs_as_it_goes() {
    StartWithMarketSettings();
    When(1, "銘柄数: 2/ 9", [this] { window_->controls().txtShuki[1]->setText("60"); });
    window_->controls().cmdExe->click();
    const std::string results = ReadFile(Workdir(kResultsFile));
    QVERIFY(results.starts_with(Head("20240112", 4)));
    QVERIFY(results.find("\r\n3,7974,") != std::string::npos);
    QVERIFY(ReadFile(Workdir(kSettingsFile)).find("\"0\",\"60\",") != std::string::npos);
    QCOMPARE(ended_, 1);
  }

  // The stop button, pressed while the run yields, saves the settings and ends at once: the run
  // goes no further and leaves the results file as it was.
  void stop_during_run_writes_no_results_data() {
    QTest::addColumn<bool>("old_results");
    QTest::newRow("no results file before") << false;
    QTest::newRow("results file of an earlier run") << true;
  }
  void stop_during_run_writes_no_results() {
    QFETCH(bool, old_results);
    if (old_results) WriteFile(Workdir(kResultsFile), "earlier run\r\n");
    StartWithMarketSettings();
    window_->controls().chkKen[7]->setChecked(true);  // saved with the rest
    When(1, "銘柄数: 3/ 9",
         [this] { QTimer::singleShot(0, window_->controls().cmdEnd, &QPushButton::click); });
    window_->controls().cmdExe->click();

    QCOMPARE(ended_, 1);
    QVERIFY(!window_->running());
    QCOMPARE(window_->controls().txtBmenu[1]->text(), QString("銘柄数: 3/ 9"));
    QCOMPARE(ReadFile(Workdir(kResultsFile)), old_results ? std::string("earlier run\r\n") : "");
    QCOMPARE(std::filesystem::exists(Workdir(kResultsFile)), old_results);
    QVERIFY(ReadFile(Workdir(kSettingsFile)).starts_with("1,0,0,0,1,0,0,1,0,0\r\n"));
    QVERIFY(messages_.isEmpty());
  }

  // Closing the window while the run yields abandons it and saves nothing.
  void close_during_run_saves_nothing() {
    StartWithMarketSettings();
    When(1, "銘柄数: 3/ 9", [this] { QTimer::singleShot(0, window_.get(), &QWidget::close); });
    window_->controls().cmdExe->click();
    QCOMPARE(window_->controls().txtBmenu[1]->text(), QString("銘柄数: 3/ 9"));
    QVERIFY(!std::filesystem::exists(Workdir(kResultsFile)));
    QVERIFY(!std::filesystem::exists(Workdir(kSettingsFile)));
    QCOMPARE(ended_, 0);
    QVERIFY(messages_.isEmpty());
  }

  // The run and restore buttons pressed while the run works do nothing: one run, with the inputs
  // it started with, and the saved settings are the window's, not the file's.
  void run_and_restore_during_run_do_nothing() {
    StartWithMarketSettings();
    WriteFile(Workdir(kSettingsFile),
              "1,1,1,1,1,1,1,1,1,1\r\n"
              "\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\",\"12\",\"13\","
              "\"14\",\"15\",\"16\"\r\n1,1\r\n1\r\n1\r\n0,\"\"\r\n");
    int runs = 0;
    window_->SetScreeningRunner([&runs](RunHost& host) {
      ++runs;
      return korvane::RunWindowScreening(host);
    });
    When(1, "銘柄数: 2/ 9", [this] {
      QTimer::singleShot(0, window_->controls().cmdExe, &QPushButton::click);
      QTimer::singleShot(0, window_->controls().cmdREad, &QPushButton::click);
    });
    bool pressed = false;
    When(1, "銘柄数: 4/ 9", [&pressed] { pressed = true; });
    window_->controls().cmdExe->click();

    QVERIFY(pressed);
    QCOMPARE(runs, 1);
    QCOMPARE(ended_, 1);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(ReadFile(Workdir(kResultsFile)),
             ReadFile(korvane::testing::ScreeningMarketResultsFile()));
    QCOMPARE(ReadFile(Workdir(kSettingsFile)), ScreeningMarketSettingsFile());
  }

  // A universe choice whose code table is missing: the builder's critical box with its title and
  // two lines and one OK button, then a box that names the file and says that nothing was
  // written; yesterday's results and the settings stay, and the program does not end (no results
  // window follows).
  void universe_failure_shows_boxes_and_writes_nothing() {
    Start(false);
    ClickRestore();
    window_->controls().optKubun[3]->setChecked(true);  // T2Code.Tbl is not there
    WriteFile(Workdir(kResultsFile), "earlier results");

    struct Seen {
      QString title, text;
      QMessageBox::Icon icon = QMessageBox::NoIcon;
      QMessageBox::StandardButtons buttons;
    };
    std::vector<Seen> seen;
    int attempts = 0;
    std::function<void()> close_box = [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
          seen.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
          box->button(QMessageBox::Ok)->click();
          break;
        }
      }
      if (seen.size() < 2 && ++attempts < 500) QTimer::singleShot(10, close_box);
    };
    QTimer::singleShot(0, close_box);
    window_->controls().cmdExe->click();

    QCOMPARE(seen.size(), size_t{2});
    QCOMPARE(seen[0].title, QString("エラー番号　 53"));
    QCOMPARE(seen[0].text,
             QString("検索対象の銘柄ファイルがありません。\nもう一度選択し直して下さい。"));
    QCOMPARE(seen[0].icon, QMessageBox::Critical);
    QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(seen[1].text.contains("T2Code.Tbl」から銘柄を一つも読み込めなかったため、"
                                   "検索を行いませんでした。"),
             qPrintable(seen[1].text));
    QCOMPARE(seen[1].icon, QMessageBox::Critical);
    QCOMPARE(ReadFile(Workdir(kResultsFile)), std::string("earlier results"));
    QCOMPARE(ended_, 0);
    QVERIFY(!window_->running());
    QVERIFY(!std::filesystem::exists(Workdir(kSettingsFile)));  // not saved
  }

  // A my-fund list that does not exist: the builder's box, then one that names INPTMP7 and what to
  // do; nothing written, the window stays, and a run on another universe then works.
  void missing_my_fund_list_writes_nothing() {
    StartWithMarketSettings();
    WriteFile(Workdir(kResultsFile), "earlier results");
    window_->controls().optKubun[13]->setChecked(true);
    window_->controls().txtUserShtNo->setText("7");
    window_->controls().cmdExe->click();
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(messages_[0], QString("エラー番号　 53|検索対象の銘柄ファイルがありません。\n\r"
                                   "もう一度選択し直して下さい。"));
    QVERIFY2(messages_[1].contains("INPTMP7」から銘柄を一つも読み込めなかったため"),
             qPrintable(messages_[1]));
    QVERIFY2(messages_[1].contains("前回の検索結果「" +
                                   QString::fromStdString(Workdir(kResultsFile).string()) +
                                   "」はそのまま残っています。"),
             qPrintable(messages_[1]));
    QVERIFY2(messages_[1].contains("マイファンドの番号"), qPrintable(messages_[1]));
    QCOMPARE(ReadFile(Workdir(kResultsFile)), std::string("earlier results"));
    QCOMPARE(ended_, 0);

    messages_.clear();
    window_->controls().optKubun[2]->setChecked(true);
    window_->controls().cmdExe->click();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QCOMPARE(ReadFile(Workdir(kResultsFile)),
             ReadFile(korvane::testing::ScreeningMarketResultsFile()));
    QCOMPARE(ended_, 1);
  }

  // A parameter text that is not a usable number: a box naming the box, nothing written, the
  // window stays idle, and the button works once the text is mended.
  void unusable_parameter_refuses_run_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("named");
    QTest::newRow("ratio abc") << 6 << "abc"
                               << "出来高増加 の2番目の欄「abc」は数値ではありません";
    QTest::newRow("period empty") << 5 << ""
                                  << "出来高増加 の1番目の欄が空です";
    QTest::newRow("period 0") << 5 << "0"
                              << "出来高増加 の1番目の欄「0」は日数として使えません";
    QTest::newRow("bound of an unticked criterion")
        << 7 << "1,5"
        << "Tovinライン の1番目の欄「1,5」は数値ではありません";
  }
  void unusable_parameter_refuses_run() {
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(QString, named);
    StartWithMarketSettings();
    const QString kept = window_->controls().txtShuki[box]->text();
    window_->controls().txtShuki[box]->setText(text);
    window_->controls().cmdExe->click();

    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith("Korvane|検索を開始できませんでした。"),
             qPrintable(messages_[0]));
    QVERIFY2(messages_[0].contains(named), qPrintable(messages_[0]));
    QCOMPARE(ended_, 0);
    QVERIFY(!window_->running());
    QVERIFY(!std::filesystem::exists(Workdir(kResultsFile)));
    QVERIFY(!std::filesystem::exists(Workdir(kSettingsFile)));
    QVERIFY(!std::filesystem::exists(market_->data() / "KENKUBUN.TBL"));
    for (QLineEdit* line : window_->controls().txtBmenu) QVERIFY(line->text().isEmpty());

    window_->controls().txtShuki[box]->setText(kept);
    window_->controls().cmdExe->click();
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(ended_, 1);
    QVERIFY(ReadFile(Workdir(kResultsFile)).starts_with(Head("20240112", 3)));
  }

  // No date selected: the screening bar is 0, the date shows as zeros and no stock passes.
  void no_date_selected_screens_bar_zero() {
    StartWithMarketSettings();
    window_->controls().lstDate->clearSelection();
    QCOMPARE(window_->SelectedDatePosition(), -1);
    window_->controls().cmdExe->click();
    QVERIFY(messages_.isEmpty());
    QCOMPARE(window_->controls().txtBmenu[0]->text(), QString("  検索日付：0000/00/00"));
    const std::string results = ReadFile(Workdir(kResultsFile));
    QVERIFY(results.starts_with(Head("0", 0)));
    QCOMPARE(LineCount(results), 3);
    QCOMPARE(ended_, 1);
  }

  // The run screens the selected date, not the last one.
  void selected_date_is_screened() {
    StartWithMarketSettings();
    window_->controls().lstDate->setCurrentRow(295);  // bar 296, Monday 8 January 2024
    window_->controls().cmdExe->click();
    QCOMPARE(window_->controls().txtBmenu[0]->text(), QString("  検索日付：2024/01/08"));
    QVERIFY(ReadFile(Workdir(kResultsFile)).starts_with(" 20240108 \r\n"));
    QCOMPARE(ended_, 1);
  }

  // A results file that cannot be written: a box names it, and the run still ends by saving.
  void results_write_failure_names_file() {
    std::filesystem::create_directories(Workdir(kResultsFile));
    StartWithMarketSettings();
    window_->controls().cmdExe->click();
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].startsWith("Korvane|検索結果ファイル「"), qPrintable(messages_[0]));
    QVERIFY2(messages_[0].contains(QString::fromStdString(Workdir(kResultsFile).string())),
             qPrintable(messages_[0]));
    QVERIFY(std::filesystem::is_directory(Workdir(kResultsFile)));
    QCOMPARE(ReadFile(Workdir(kSettingsFile)), ScreeningMarketSettingsFile());
    QCOMPARE(ended_, 1);
  }

  // A series file that exists but cannot be read counts as empty; one box after the run names it.
  void unreadable_series_named_after_run() {
    std::filesystem::create_directories(market_->data() / "w" / "9" / "w9984");
    StartWithMarketSettings();
    window_->controls().cmdExe->click();
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains("w9984"), qPrintable(messages_[0]));
    QVERIFY(ReadFile(Workdir(kResultsFile)).starts_with(Head("20240112", 3)));
    QCOMPARE(ended_, 1);
  }

  // A series folder that cannot be read is named once in that box, however many files it holds.
  void unreadable_series_folder_named_once() {
    std::filesystem::remove_all(market_->data() / "d" / "7");  // 7203 and 7974
    WriteFile(market_->data() / "d" / "7", "a file where the folder belongs");
    StartWithMarketSettings();
    window_->controls().cmdExe->click();
    QCOMPARE(messages_.size(), 1);
    // The folder, named once, in the box that lists what could not be read.
    const QString folder = QString::fromStdString((market_->data() / "d" / "7").string());
    QCOMPARE(messages_[0].count(folder + "\n") + messages_[0].endsWith(folder), 1);
    QVERIFY2(messages_[0].contains("読み込めなかった"), qPrintable(messages_[0]));
    QVERIFY(ReadFile(Workdir(kResultsFile)).starts_with(Head("20240112", 2)));
    QCOMPARE(ended_, 1);
  }

  // A universe work file that cannot be written: the builder's box with error 75, then a box that
  // says the run screened the list it built; the results are those of any run.
  void universe_work_file_not_written() {
    std::filesystem::create_directory(market_->data() / "KENKUBUN.TBL");
    StartWithMarketSettings();
    window_->controls().cmdExe->click();
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(messages_[0], QString("エラー番号　 75|読み込み中にエラーが発生しました。\n\r"
                                   "もう一度読み込みして下さい。"));
    QVERIFY2(messages_[1].contains("KENKUBUN.TBL」を書き込めませんでした。この検索は、作り直した 9 "
                                   "銘柄の一覧でそのまま行いました。"),
             qPrintable(messages_[1]));
    QCOMPARE(ReadFile(Workdir(kResultsFile)),
             ReadFile(korvane::testing::ScreeningMarketResultsFile()));
    QCOMPARE(ended_, 1);
  }

 private:
  std::filesystem::path Workdir(const char* name = nullptr) const {
    return name ? market_->workdir() / name : market_->workdir();
  }

  // Starts the window on the market. With `record_messages` the boxes are only recorded; without
  // it they are real boxes.
  void Start(bool record_messages = true) {
    window_ = std::make_unique<korvane::FrmZark5>(market_->workdir());
    if (record_messages) {
      window_->SetMessageSink([this](const QString& title, const QString& text) {
        messages_.append(title + "|" + text);
      });
    }
    window_->SetProgramEnd([this] { ++ended_; });
    window_->SetScreeningRunner(korvane::RunWindowScreening);
    window_->Start();
    QVERIFY(window_->session().data_loaded());
    QCOMPARE(window_->SelectedDatePosition(), 299);
  }

  // Restores the market's settings with the restore button, then removes the file, so that what
  // a run leaves is its own.
  void ClickRestore() {
    window_->controls().cmdREad->click();
    QVERIFY(window_->controls().chkKen[0]->isChecked());
    QCOMPARE(window_->controls().txtShuki[1]->text(), QString("50"));
    std::filesystem::remove(Workdir(kSettingsFile));
  }

  void StartWithMarketSettings() {
    Start();
    ClickRestore();
    QVERIFY(messages_.isEmpty());
  }

  // Calls `action` once, when the run first sets status line `line` to `text`.
  void When(int line, const QString& text, std::function<void()> action) {
    auto done = std::make_shared<bool>(false);
    connect(window_.get(), &korvane::FrmZark5::statusLineChanged, window_.get(),
            [line, text, action = std::move(action), done](int index, const QString& now) {
              if (*done || index != line || now != text) return;
              *done = true;
              action();
            });
  }

  std::unique_ptr<MarketFixture> market_;
  std::unique_ptr<korvane::FrmZark5> window_;
  QStringList messages_;
  int ended_ = 0;
};

QTEST_MAIN(WindowScreeningTest)
#include "window_screening_test.moc"
