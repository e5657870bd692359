// What the window does with its controls: select-all on focus, immediate repaint of the status
// lines, exclusive option groups, the settings mapping in both directions, the restore and stop
// buttons, and closing from the title bar.

#include <sys/stat.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "app/window/frm_zark5.h"
#include "app/window/settings_binding.h"
#include "settings/settings_file.h"
#include "tests/app/paint_counter.h"
#include "tests/support/temp_dir.h"

namespace {

using korvane::ScreeningSettings;
using korvane::testing::ReadFile;
using korvane::testing::TempDir;
using korvane::testing::WriteFile;

// The settings file the design values give.
const char kDesignFile[] =
    "0,0,0,0,0,0,0,0,0,0\r\n"
    "\"0\",\"30\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\",\"10\",\"5\",\"25\",\"9\",\"3\",\"3\","
    "\"0\","
    "\"20\"\r\n"
    "0,0\r\n"
    "0\r\n"
    "0\r\n"
    "2,\"\"\r\n";

using korvane::testing::PaintCounter;

// Settings unlike the design values in every item.
ScreeningSettings Unusual() {
  ScreeningSettings s;
  s.switches.ticked = {true, false, true, false, false, true, false, false, false, true};
  for (int n = 0; n < korvane::kParameterCount; ++n) {
    s.parameters[static_cast<korvane::Parameter>(n)] = "v" + std::to_string(n);
  }
  s.parameters[korvane::Parameter::kVolumeMultiple] = "1.5";
  s.switches.band_between_one_sigma_and_middle = true;
  s.switches.price_cross = korvane::CrossDirection::kDownward;
  s.switches.dip_cross = korvane::CrossDirection::kDownward;
  s.universe = {14, "12"};
  return s;
}

}  // namespace

class WindowBehaviourTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    temp_ = std::make_unique<TempDir>();
    messages_.clear();
    ended_ = 0;
    window_ = std::make_unique<korvane::FrmZark5>(temp_->path());
    window_->SetMessageSink([this](const QString& title, const QString& text) {
      messages_.append(title + "|" + text);
    });
    window_->SetInformationSink([this](const QString& title, const QString& text) {
      messages_.append("information|" + title + "|" + text);
    });
    window_->SetProgramEnd([this] { ++ended_; });
    window_->show();
    QApplication::setActiveWindow(window_.get());
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }
  void cleanup() {
    window_.reset();
    temp_.reset();
  }

  void focus_selects_whole_text_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("by_mouse");
    for (const char* name : {"txtShuki(0)", "txtShuki(6)", "txtShuki(10)", "txtUserShtNo"}) {
      QTest::newRow(QByteArray(name) + " tab") << QString(name) << false;
      QTest::newRow(QByteArray(name) + " click") << QString(name) << true;
    }
  }
  void focus_selects_whole_text() {
    QFETCH(QString, name);
    QFETCH(bool, by_mouse);
    auto* box = window_->findChild<QLineEdit*>(name);
    QVERIFY(box);
    box->setText("123.5");
    if (by_mouse) {
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 3, box->height() / 2));
    } else {
      // Focus arrives as the Tab key brings it.
      window_->controls().cmdREad->setFocus(Qt::OtherFocusReason);
      box->setFocus(Qt::TabFocusReason);
    }
    QTRY_COMPARE(box->selectedText(), QString("123.5"));
    QCOMPARE(box->selectionStart(), 0);
    QTest::keyClicks(box, "42");
    QCOMPARE(box->text(), QString("42"));
  }

  // A status line change paints lines 0 to 4 before any event is processed.
  void status_line_change_repaints_at_once() {
    PaintCounter counter;
    const auto& lines = window_->controls().txtBmenu;
    QTest::qWait(20);  // let pending paints settle
    for (QLineEdit* line : lines) line->installEventFilter(&counter);
    window_->SetStatusLine(1, "銘柄数: 12/ 3850");
    for (int index = 0; index <= 4; ++index) {
      if (index == 3) continue;  // hidden: nothing to paint
      QVERIFY2(counter.count(lines[index]) >= 1, qPrintable(QString::number(index)));
    }
    QCOMPARE(lines[1]->text(), QString("銘柄数: 12/ 3850"));
  }

  void option_groups_are_exclusive() {
    const korvane::WindowControls& c = window_->controls();
    QTest::mouseClick(c.optKubun[10], Qt::LeftButton, {}, QPoint(8, c.optKubun[10]->height() / 2));
    QCOMPARE(c.optKubunGroup->checkedId(), 10);
    QVERIFY(!c.optKubun[2]->isChecked());
    c.optKubun[4]->setChecked(true);  // hidden, as a restore selects it
    QCOMPARE(c.optKubunGroup->checkedId(), 4);
    QVERIFY(!c.optKubun[10]->isChecked());
    c.optKubun[4]->setChecked(false);  // an exclusive group keeps its choice
    QVERIFY(c.optKubun[4]->isChecked());

    QTest::mouseClick(c.optma[1], Qt::LeftButton, {}, QPoint(8, c.optma[1]->height() / 2));
    QVERIFY(c.optma[1]->isChecked());
    QVERIFY(!c.optma[0]->isChecked());
    c.optSTC[1]->setChecked(true);
    QVERIFY(!c.optSTC[0]->isChecked());
    // The groups do not touch each other.
    QCOMPARE(c.optKubunGroup->checkedId(), 4);
    QCOMPARE(c.optmaGroup->checkedId(), 1);
  }

  void settings_mapping_round_trip() {
    korvane::WindowControls& c = window_->controls();
    const ScreeningSettings unusual = Unusual();
    QVERIFY(korvane::ApplySettingsToControls(unusual, c).ok());
    QVERIFY(c.chkKen[9]->isChecked());
    QVERIFY(c.optKubun[14]->isChecked());
    QVERIFY(c.optSTC[1]->isChecked());
    QCOMPARE(c.txtShuki[15]->text(), QString("v15"));
    QVERIFY(korvane::SettingsFromControls(c) == unusual);
    QVERIFY(korvane::ApplySettingsToControls(ScreeningSettings{}, c).ok());
    QVERIFY(korvane::SettingsFromControls(c) == ScreeningSettings{});
  }

  void settings_mapping_refuses_bad_values_data() {
    QTest::addColumn<int>("choice");
    QTest::newRow("universe 15") << 15;
    QTest::newRow("universe -1") << -1;
  }
  void settings_mapping_refuses_bad_values() {
    QFETCH(int, choice);
    const QString named = QStringLiteral("universe choice");
    ScreeningSettings bad = Unusual();
    bad.universe.choice = choice;
    korvane::WindowControls& c = window_->controls();
    const korvane::Status status = korvane::ApplySettingsToControls(bad, c);
    QVERIFY(!status.ok());
    QVERIFY2(QString::fromStdString(status.message()).contains(named), status.message().c_str());
    QVERIFY(korvane::SettingsFromControls(c) == ScreeningSettings{});
  }

  // The stop button writes the settings file and ends the program.
  void stop_saves_design_values_and_ends() {
    window_->controls().cmdEnd->click();
    QCOMPARE(ended_, 1);
    QVERIFY(messages_.isEmpty());
    QCOMPARE(ReadFile(temp_->path() / "Zarek8Env.csv"), std::string(kDesignFile));
  }

  void stop_saves_changed_values() {
    korvane::WindowControls& c = window_->controls();
    c.chkKen[2]->setChecked(true);
    c.chkKen[5]->setChecked(true);
    c.txtShuki[6]->setText("1.5");
    c.optma[1]->setChecked(true);
    c.optKubun[13]->setChecked(true);
    c.txtUserShtNo->setText("12");
    c.txtShuki[3]->setText("abc");
    c.cmdEnd->click();
    const std::string saved = ReadFile(temp_->path() / "Zarek8Env.csv");
    QVERIFY(saved.starts_with(
        "0,0,1,0,0,1,0,0,0,0\r\n\"0\",\"30\",\"5\",\"abc\",\"25\",\"5\",\"1.5\","));
    QVERIFY(saved.ends_with("\r\n0,0\r\n1\r\n0\r\n13,\"12\"\r\n"));
  }

  // A settings text that the file cannot hold: the box says so and the program still ends.
  void stop_with_unsavable_text_reports_and_ends() {
    window_->controls().txtShuki[2]->setText("5\"");
    window_->controls().cmdEnd->click();
    QCOMPARE(ended_, 1);
    QCOMPARE(messages_.size(), 1);
    // The box is named by its criterion's caption and place, never by the control's name.
    QVERIFY2(messages_[0].contains("株価が日移動平均線を の1番目の欄に「\"」は保存できません"),
             qPrintable(messages_[0]));
    QVERIFY(messages_[0].contains("Zarek8Env.csv"));
    QVERIFY(!messages_[0].contains("txtShuki"));
    QVERIFY(!std::filesystem::exists(temp_->path() / "Zarek8Env.csv"));
  }

  // A settings file that is not a regular file: the box names the cause, not the disk or the
  // contents, both on saving and on restoring.
  void settings_file_a_fifo_is_named_as_such() {
    QCOMPARE(::mkfifo((temp_->path() / "Zarek8Env.csv").c_str(), 0644), 0);
    window_->controls().cmdREad->click();
    window_->controls().cmdEnd->click();
    QCOMPARE(ended_, 1);
    QCOMPARE(messages_.size(), 2);
    for (const QString& message : messages_) {
      QVERIFY2(message.contains("Zarek8Env.csv") && message.contains("特殊なファイル"),
               qPrintable(message));
      QVERIFY2(!message.contains("空き容量") && !message.contains("壊れて"), qPrintable(message));
    }
  }

  void restore_selects_hidden_options() {
    WriteFile(temp_->path() / "Zarek8Env.csv",
              "0,1,0,0,0,0,0,0,0,1\r\n"
              "\"1\",\"31\",\"6\",\"7\",\"26\",\"8\",\"abc\",\"2\",\"11\",\"4\",\"24\",\"8\",\"2\","
              "\"4\",\"1\",\"19\"\r\n"
              "1,0\r\n1\r\n1\r\n4,\"7\"\r\n");
    const korvane::WindowControls& c = window_->controls();
    window_->controls().lstDate->addItems({"24/01/15", "24/01/16"});
    window_->controls().lstDate->setCurrentRow(1);
    c.cmdREad->click();
    QVERIFY(messages_.isEmpty());
    QVERIFY(c.optKubun[4]->isChecked());
    QVERIFY(!c.optKubun[4]->isVisible());
    QVERIFY(!c.optKubun[2]->isChecked());
    QVERIFY(c.optSTC[1]->isChecked());
    QVERIFY(c.optma[1]->isChecked());
    QVERIFY(c.chkKen[1]->isChecked());
    QVERIFY(c.chkKen[9]->isChecked());
    QVERIFY(!c.chkKen[0]->isChecked());
    QVERIFY(c.chkBoll[0]->isChecked());
    QCOMPARE(c.txtShuki[6]->text(), QString("abc"));
    QCOMPARE(c.txtShuki[11]->text(), QString("8"));
    QCOMPARE(c.txtShuki[15]->text(), QString("19"));
    QCOMPARE(c.txtUserShtNo->text(), QString("7"));
    QCOMPARE(window_->SelectedDatePosition(), 1);  // the date is not a setting
  }

  void restore_of_what_stop_saved() {
    QVERIFY(korvane::ApplySettingsToControls(Unusual(), window_->controls()).ok());
    window_->controls().cmdEnd->click();
    auto fresh = std::make_unique<korvane::FrmZark5>(temp_->path());
    fresh->SetMessageSink([this](const QString& t, const QString& m) { messages_.append(t + m); });
    fresh->controls().cmdREad->click();
    QVERIFY(messages_.isEmpty());
    QVERIFY(korvane::SettingsFromControls(fresh->controls()) == Unusual());
  }

  void restore_failure_names_file_and_changes_nothing_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("short") << QByteArray("1,1,1,1,1,1,1,1,1,1\r\n\"9\",\"9\"\r\n") << true;
    QTest::newRow("not a number")
        << QByteArray(
               "1,x,0,0,0,0,0,0,0,0\r\n\"0\",\"30\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\","
               "\"10\",\"5\",\"25\",\"9\",\"3\",\"3\",\"0\",\"20\"\r\n0,0\r\n0\r\n0\r\n2,\"\"\r\n")
        << true;
    QTest::newRow("universe out of range")
        << QByteArray(
               "1,1,0,0,0,0,0,0,0,0\r\n\"0\",\"30\",\"5\",\"5\",\"25\",\"5\",\"1.3\",\"0\","
               "\"10\",\"5\",\"25\",\"9\",\"3\",\"3\",\"0\",\"20\"\r\n0,0\r\n0\r\n0\r\n15,\"\"\r\n")
        << true;
  }
  void restore_failure_names_file_and_changes_nothing() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, exists);
    if (exists) WriteFile(temp_->path() / "Zarek8Env.csv", contents.toStdString());
    window_->controls().cmdREad->click();
    QCOMPARE(messages_.size(), 1);
    QVERIFY2(messages_[0].contains("Zarek8Env.csv"), qPrintable(messages_[0]));
    // Nothing saved yet is information, not an error.
    QCOMPARE(messages_[0].startsWith("information|Korvane|前回の設定はまだ保存されていません"),
             !exists);
    QVERIFY(korvane::SettingsFromControls(window_->controls()) == ScreeningSettings{});
    QCOMPARE(ended_, 0);
  }

  void closing_from_title_bar_saves_nothing() {
    window_->controls().chkKen[1]->setChecked(true);
    QVERIFY(window_->close());
    QVERIFY(!std::filesystem::exists(temp_->path() / "Zarek8Env.csv"));
    QCOMPARE(ended_, 0);
    QVERIFY(messages_.isEmpty());
  }

 private:
  std::unique_ptr<TempDir> temp_;
  std::unique_ptr<korvane::FrmZark5> window_;
  QStringList messages_;
  int ended_ = 0;
};

QTEST_MAIN(WindowBehaviourTest)
#include "window_behaviour_test.moc"
