// Start-up of the window and the run button: reading "driver", loading the calendars into the
// date list, the messages when that fails, and the seam through which the screening run works.

#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/window/frm_zark5.h"
#include "tests/support/series_file.h"
#include "tests/support/temp_dir.h"

namespace {

using korvane::RunHost;
using korvane::RunOutcome;
using korvane::testing::BarRecord;
using korvane::testing::EncodeSeriesFile;
using korvane::testing::ReadFile;
using korvane::testing::TempDir;
using korvane::testing::WriteFile;

// 300 calendar numbers: the days from 5 January 2024 on, one a line, with the first one written
// without its leading zero on purpose.
std::string DailyCalendar() {
  std::string text;
  QDate day(2024, 1, 5);
  for (int k = 0; k < 300; ++k) {
    // Each number is yymmdd, so 5 January 2024 gives 24*10000 + 1*100 + 5 = 240105. Lines end in
    // CR LF, and the test later expects this date back as 20240105.
    text += std::to_string((day.year() % 100) * 10000 + day.month() * 100 + day.day()) + "\r\n";
    day = day.addDays(1);
  }
  return text;
}

// This is the weekly calendar: 300 numbers in the same yymmdd form, seven days apart from 5
// January 2019 (190105 first). They sit on one line separated by commas, with a comma after the
// last as well.
std::string WeeklyCalendar() {
  std::string text;
  QDate day(2019, 1, 5);
  for (int k = 0; k < 300; ++k) {
    text += std::to_string((day.year() % 100) * 10000 + day.month() * 100 + day.day()) + ",";
    day = day.addDays(7);
  }
  return text;
}

// A working directory with "driver" naming data/, the two calendars and a whole reference series
// whose first `bars` bars hold prices.
void WriteMarket(const TempDir& dir, int bars) {
  // The driver file holds the data folder in quotes, relative to the working directory, followed
  // by CR LF.
  WriteFile(dir / "driver", "\"data/\"\r\n");
  WriteFile(dir / "data" / "date.day", DailyCalendar());
  WriteFile(dir / "data" / "DATE.WEK", WeeklyCalendar());
  // Only the first `bars` records get prices, and the rest keep their value-initialized fields.
  // With bars = 250 the loader reports 250 as the last bar of the reference series.
  std::vector<BarRecord> records(300);
  std::fill_n(records.begin(), bars, BarRecord{100, 110, 90, 105, 1000, 0});
  WriteFile(dir / "data" / "d" / "1" / "d1001", EncodeSeriesFile(records));
}

// The first `size` bytes of a file.
void CutFile(const std::filesystem::path& file, size_t size) {
  // Rewrites the file in place with its first `size` bytes; a size past the end keeps the file
  // whole.
  WriteFile(file, ReadFile(file).substr(0, size));
}

}  // namespace

class WindowStartupTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs init before every test function, so each test starts with a fresh directory, no
  // collected messages and no program end counted.
  void init() {
    temp_ = std::make_unique<TempDir>();
    messages_.clear();
    ended_ = 0;
  }
  void cleanup() {
    // The window is destroyed before its working directory is removed.
    window_.reset();
    temp_.reset();
  }

  void loads_calendar_and_selects_last_bar() {
    WriteMarket(*temp_, 250);
    Start();
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join("; ")));
    QListWidget* list = window_->controls().lstDate;
    QCOMPARE(list->count(), 300);
    QCOMPARE(list->item(0)->text(), QString("24/01/05"));
    QCOMPARE(list->item(299)->text(), QString("24/10/30"));
    // Positions count from 0, so 250 priced bars put the selection on row 249 while the list still
    // shows all 300 calendar dates.
    QCOMPARE(window_->SelectedDatePosition(), 249);
    QCOMPARE(list->currentRow(), 249);
    const korvane::SessionState& session = window_->session();
    QVERIFY(session.data_loaded());
    QCOMPARE(session.market->reference_last_bar, 250.0f);
    // Both calendars are indexed from 1 here, and each yymmdd number comes back with its century:
    // 240105 as 20240105 and 190105 as 20190105.
    QCOMPARE(session.market->calendar.yyyymmdd[1], 20240105);
    QCOMPARE(session.market->calendar.weekly[1], 20190105);
    QVERIFY(session.load_failure.empty());
    QVERIFY(window_->isVisible());
  }

  // The window is on the screen and painted before the first file is read.
  void shows_before_reading() {
    WriteMarket(*temp_, 300);
    // The window is built by hand instead of through Start, because this sink must look at the
    // window at the moment the first message arrives.
    window_ = std::make_unique<korvane::FrmZark5>(temp_->path());
    bool visible_at_first_message = false;
    // Without driver the start fails at its first read, so the sink runs at the earliest point a
    // file is read.
    std::filesystem::remove(temp_->path() / "driver");
    window_->SetMessageSink(
        [&](const QString&, const QString&) { visible_at_first_message = window_->isVisible(); });
    window_->Start();
    QVERIFY(visible_at_first_message);
  }

  void missing_reference_series_selects_nothing() {
    WriteMarket(*temp_, 300);
    // A missing reference series is not an error: no message appears, the dates still load and
    // nothing is selected.
    std::filesystem::remove(temp_->path() / "data" / "d" / "1" / "d1001");
    Start();
    QVERIFY(messages_.isEmpty());
    QCOMPARE(window_->controls().lstDate->count(), 300);
    QCOMPARE(window_->SelectedDatePosition(), -1);
  }

  // A reference series cut at a bar, or emptied, still opens (its missing bars read as zeros) but
  // is named in a box, as the command line warns of it.
  void short_reference_series_is_warned_of_data() {
    // QtTest runs the function of the same name without the _data suffix once for each row added
    // here.
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("selected");
    // The test treats one bar as 26 bytes. Cutting at 26*250 keeps 250 whole bars, so the
    // selection lands on 249; an empty file leaves no bar and selects nothing.
    QTest::newRow("cut at a bar") << 26 * 250 << 249;
    QTest::newRow("emptied") << 0 << -1;
  }
  void short_reference_series_is_warned_of() {
    QFETCH(int, size);
    QFETCH(int, selected);
    WriteMarket(*temp_, 300);
    CutFile(temp_->path() / "data" / "d" / "1" / "d1001", static_cast<size_t>(size));
    Start();
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains("d1001") && messages_[0].contains("300 本に足りません"),
             qPrintable(messages_[0]));
    QVERIFY(window_->session().data_loaded());
    QCOMPARE(window_->controls().lstDate->count(), 300);
    QCOMPARE(window_->SelectedDatePosition(), selected);
  }

  // Each broken part gives its own cause and names its file.
  void failure_names_file_data() {
    QTest::addColumn<QString>("broken");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("cause");
    QTest::newRow("no driver") << "driver"
                               << "driver"
                               << "driver ファイルがありません";
    QTest::newRow("empty driver") << "driver empty"
                                  << "driver"
                                  << "フォルダーが書かれていません";
    QTest::newRow("driver a folder") << "driver folder"
                                     << "driver"
                                     << "ファイルではなく";
    QTest::newRow("no data directory") << "data dir"
                                       << "elsewhere"
                                       << "」がありません。";
    QTest::newRow("data directory a file") << "data dir file"
                                           << "elsewhere"
                                           << "はフォルダーではありません";
    QTest::newRow("reference series a FIFO") << "d1001 fifo"
                                             << "d1001"
                                             << "基準の指数 1001";
    QTest::newRow("reference series cut inside a bar") << "d1001 cut"
                                                       << "d1001"
                                                       << "価格データ1本分の途中で切れています";
    QTest::newRow("no daily calendar") << "date.day"
                                       << "date.day"
                                       << "カレンダーのファイル「date.day」がありません";
    QTest::newRow("short daily calendar") << "date.day short"
                                          << "date.day"
                                          << "300日分の日付";
    QTest::newRow("text in weekly calendar") << "DATE.WEK text"
                                             << "DATE.WEK"
                                             << "300日分の日付";
    QTest::newRow("weekly calendar a FIFO") << "DATE.WEK fifo"
                                            << "DATE.WEK"
                                            << "特殊なファイル";
  }
  void failure_names_file() {
    QFETCH(QString, broken);
    QFETCH(QString, named);
    QFETCH(QString, cause);
    WriteMarket(*temp_, 300);
    const auto data = temp_->path() / "data";
    if (broken == "driver") std::filesystem::remove(temp_->path() / "driver");
    if (broken == "driver empty") WriteFile(temp_->path() / "driver", "\r\n");
    if (broken == "driver folder") {
      std::filesystem::remove(temp_->path() / "driver");
      std::filesystem::create_directory(temp_->path() / "driver");
    }
    // Here driver names a folder that is never made; in the next case the same name is made a
    // plain file.
    if (broken == "data dir") WriteFile(temp_->path() / "driver", "elsewhere/\r\n");
    if (broken == "data dir file") {
      WriteFile(temp_->path() / "driver", "elsewhere\r\n");
      WriteFile(temp_->path() / "elsewhere", "text");
    }
    if (broken == "d1001 fifo" || broken == "DATE.WEK fifo") {
      const auto file = broken == "d1001 fifo" ? data / "d" / "1" / "d1001" : data / "DATE.WEK";
      std::filesystem::remove(file);
      // A FIFO with no writer would make a plain open wait, so this case checks that the loader
      // answers with one message instead of hanging.
      QCOMPARE(::mkfifo(file.c_str(), 0644), 0);
    }
    // Cutting 13 bytes past the 250th bar ends the file half way into the next 26-byte bar.
    if (broken == "d1001 cut") CutFile(data / "d" / "1" / "d1001", 26 * 250 + 13);
    if (broken == "date.day") std::filesystem::remove(data / "date.day");
    // This calendar has two dates where 300 are needed.
    if (broken == "date.day short") WriteFile(data / "date.day", "240105,240106\r\n");
    // A non-numeric entry between two dates makes the weekly calendar fail.
    if (broken == "DATE.WEK text") WriteFile(data / "DATE.WEK", "190105,abc,190119\r\n");
    Start();
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains(named), qPrintable(messages_[0]));
    QVERIFY2(messages_[0].contains(cause), qPrintable(messages_[0]));
    // Each of these failures leaves the session unloaded and the date list empty, while the window
    // stays on screen.
    QVERIFY(!window_->session().data_loaded());
    QCOMPARE(window_->controls().lstDate->count(), 0);
    QVERIFY(window_->isVisible());

    // The run button explains instead of running.
    int runs = 0;
    // The runner only counts its calls. The run button must answer with an explanation naming the
    // same file, never call the runner and never end the program.
    window_->SetScreeningRunner([&](RunHost&) {
      ++runs;
      return RunOutcome::kCompleted;
    });
    window_->controls().cmdExe->click();
    QCOMPARE(runs, 0);
    QCOMPARE(messages_.size(), 2);
    QVERIFY(messages_[1].contains("マーケットデータが読み込まれていない"));
    QVERIFY(messages_[1].contains(named));
    QCOMPARE(ended_, 0);
  }

  // Without a replaced sink the failure is a real critical box with one OK button.
  void missing_driver_shows_critical_box() {
    // No sink is set here, so the failure opens a real QMessageBox. Its own event loop keeps Start
    // from returning until the box is closed.
    window_ = std::make_unique<korvane::FrmZark5>(temp_->path());
    window_->SetProgramEnd([] {});
    QString seen_text;
    QMessageBox::Icon seen_icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons seen_buttons;
    int attempts = 0;
    // Polls the top-level widgets every 10 ms, for up to 200 tries, until it finds the visible
    // box. It then records the box's text, icon and buttons and clicks OK so that Start can
    // return.
    std::function<void()> close_box = [&] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
          seen_text = box->text();
          seen_icon = box->icon();
          seen_buttons = box->standardButtons();
          box->button(QMessageBox::Ok)->click();
          return;
        }
      }
      if (++attempts < 200) QTimer::singleShot(10, close_box);
    };
    // This is queued before Start, so it first runs inside the box's event loop.
    QTimer::singleShot(0, close_box);
    window_->Start();
    QVERIFY2(seen_text.contains("driver"), qPrintable(seen_text));
    QCOMPARE(seen_icon, QMessageBox::Critical);
    QCOMPARE(seen_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(window_->windowTitle(), QString("Korvane"));
  }

  void universe_failure_box() {
    WriteMarket(*temp_, 300);
    Start();
    window_->ShowUniverseBuildFailure(
        "エラー番号　 53", "検索対象の銘柄ファイルがありません。\n\rもう一度選択し直して下さい。");
    QCOMPARE(messages_.size(), 1);
    // The sink joins title and text with a bar, so the box's title and text must arrive unchanged,
    // CR and LF included.
    QCOMPARE(messages_[0], QString("エラー番号　 53|検索対象の銘柄ファイルがありません。\n\r"
                                   "もう一度選択し直して下さい。"));
  }

  // A completed run saves the settings and ends the program; the run sees the inputs, the date
  // and the status lines through its host.
  void completed_run_saves_and_ends() {
    WriteMarket(*temp_, 300);
    Start();
    // Row 10 and check box 4 become the date and the volume-increase switch that the runner checks
    // through its host.
    window_->controls().lstDate->setCurrentRow(10);
    window_->controls().chkKen[4]->setChecked(true);
    int runs = 0;
    window_->SetScreeningRunner([&](RunHost& host) {
      ++runs;
      // QCOMPARE and QVERIFY return with no value on failure, so they sit in a void lambda inside
      // a runner that must return a RunOutcome.
      [&] {
        QCOMPARE(host.SelectedDatePosition(), 10);
        QVERIFY(host.ReadInputs().switches.Ticked(korvane::Criterion::kVolumeIncrease));
        QVERIFY(host.session().data_loaded());
        QCOMPARE(host.session().workdir, temp_->path());
        host.SetStatusLine(0, "  検索日付：2024/01/15");
        QVERIFY(host.Yield());
        // Pressing the buttons again while the run works changes nothing.
        window_->controls().cmdExe->click();
        window_->controls().cmdREad->click();
        QVERIFY(host.Yield());
      }();
      return RunOutcome::kCompleted;
    });
    window_->controls().cmdExe->click();
    QCOMPARE(runs, 1);
    QCOMPARE(window_->controls().txtBmenu[0]->text(), QString("  検索日付：2024/01/15"));
    QCOMPARE(ended_, 1);
    QVERIFY(messages_.isEmpty());
    // The saved settings begin with ten switch values, and the fifth is 1 for the box ticked at
    // index 4.
    QVERIFY(ReadFile(temp_->path() / "Zarek8Env.csv").starts_with("0,0,0,0,1,0,0,0,0,0\r\n"));
    QVERIFY(!window_->running());
  }

  // The stop button during a run saves the settings and ends at once; the run learns it from
  // its next yield and returns without finishing.
  void stop_during_run_abandons_it() {
    WriteMarket(*temp_, 300);
    Start();
    bool yield_after_stop = true;
    window_->SetScreeningRunner([&](RunHost& host) {
      // The click is queued, so it only happens inside a Yield that handles events. The 1000
      // records bound the loop in case it never comes.
      QTimer::singleShot(0, window_->controls().cmdEnd, &QPushButton::click);
      for (int record = 0; record < 1000; ++record) {
        if (!host.Yield()) {
          yield_after_stop = false;
          return RunOutcome::kAbandoned;
        }
      }
      return RunOutcome::kCompleted;
    });
    window_->controls().cmdExe->click();
    QVERIFY(!yield_after_stop);
    QCOMPARE(ended_, 1);
    // Stopping saves the settings even though the run did not finish.
    QVERIFY(std::filesystem::exists(temp_->path() / "Zarek8Env.csv"));
  }

  // A run that refuses to start (an unusable parameter text) leaves the window idle: nothing is
  // saved, the program goes on and the button works again.
  void refused_run_leaves_window_idle() {
    WriteMarket(*temp_, 300);
    Start();
    int runs = 0;
    window_->SetScreeningRunner([&](RunHost& host) {
      ++runs;
      // ShowError reaches the same sink, with Korvane as its title.
      host.ShowError("txtShuki(3): \"abc\" is not a number");
      return RunOutcome::kRefused;
    });
    window_->controls().cmdExe->click();
    // A second click runs the runner again, which shows that the refused run left the window idle.
    window_->controls().cmdExe->click();
    QCOMPARE(runs, 2);
    QCOMPARE(messages_.size(), 2);
    QCOMPARE(messages_[0], QString("Korvane|txtShuki(3): \"abc\" is not a number"));
    QCOMPARE(ended_, 0);
    QVERIFY(!window_->running());
    QVERIFY(!std::filesystem::exists(temp_->path() / "Zarek8Env.csv"));
  }

  void closing_during_run_abandons_it_without_saving() {
    WriteMarket(*temp_, 300);
    Start();
    RunOutcome outcome = RunOutcome::kCompleted;
    window_->SetScreeningRunner([&](RunHost& host) {
      // Closing the window inside the run makes the next Yield return false. Unlike the stop
      // button, closing saves nothing and never calls the program end.
      window_->close();
      outcome = host.Yield() ? RunOutcome::kCompleted : RunOutcome::kAbandoned;
      return outcome;
    });
    window_->controls().cmdExe->click();
    QVERIFY(outcome == RunOutcome::kAbandoned);
    QCOMPARE(ended_, 0);
    QVERIFY(!std::filesystem::exists(temp_->path() / "Zarek8Env.csv"));
  }

 private:
  void Start() {
    window_ = std::make_unique<korvane::FrmZark5>(temp_->path());
    // Every message is kept as title|text, so a test can compare both parts in one string.
    window_->SetMessageSink([this](const QString& title, const QString& text) {
      messages_.append(title + "|" + text);
    });
    // Counts the program ends the window asks for.
    window_->SetProgramEnd([this] { ++ended_; });
    window_->Start();
  }

  std::unique_ptr<TempDir> temp_;
  std::unique_ptr<korvane::FrmZark5> window_;
  // messages_ holds what the sink received, in order, and ended_ counts program ends; init clears
  // both.
  QStringList messages_;
  int ended_ = 0;
};

QTEST_MAIN(WindowStartupTest)
#include "window_startup_test.moc"
