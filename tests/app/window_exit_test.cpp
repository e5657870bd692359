// The window's own end of the program: the stop button pressed while a run yields ends the event
// loop the run button was pressed from, as soon as the run has returned. Once the program has been
// told to end no event loop runs again in this process, so this file holds that one case.

#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>

#include "app/window/frm_zark5.h"
#include "app/window/screening_runner.h"
#include "tests/screening/market_fixture.h"
#include "tests/support/temp_dir.h"

class WindowExitTest : public QObject {
  Q_OBJECT

 private slots:
  void stop_during_run_ends_event_loop() {
    korvane::testing::MarketFixture market;
    korvane::testing::WriteScreeningMarket(market);
    korvane::FrmZark5 window(market.workdir());
    QStringList messages;
    window.SetMessageSink([&messages](const QString& title, const QString& text) {
      messages.append(title + "|" + text);
    });
    window.SetScreeningRunner(korvane::RunWindowScreening);
    window.Start();
    QVERIFY(window.session().data_loaded());

    QLineEdit* count_line = window.controls().txtBmenu[1];
    connect(&window, &korvane::FrmZark5::statusLineChanged, &window,
            [&window](int index, const QString& text) {
              if (index == 1 && text == "銘柄数: 3/ 9") {
                QTimer::singleShot(0, window.controls().cmdEnd, &QPushButton::click);
              }
            });
    QEventLoop loop;
    QTimer::singleShot(0, window.controls().cmdExe, &QPushButton::click);
    QTimer::singleShot(60000, &loop, [&loop] { loop.exit(2); });
    QCOMPARE(loop.exec(), 0);

    QVERIFY(messages.isEmpty());
    QVERIFY(!window.isVisible());
    QVERIFY(!window.running());
    QCOMPARE(count_line->text(), QString("銘柄数: 3/ 9"));
    QVERIFY(!std::filesystem::exists(market.workdir() / "Zarek8.TXT"));
    QVERIFY(std::filesystem::exists(market.workdir() / "Zarek8Env.csv"));
  }
};

QTEST_MAIN(WindowExitTest)
#include "window_exit_test.moc"
