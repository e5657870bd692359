// The window's command line without a display: --help and --version answer on the terminal, and
// the manual page korvane(1) describes every option that --help lists, and no other.

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

struct Answer {
  int exit_code = -1;
  QString out;
  QString err;
};

// Runs the window program with `arguments` where no window system can be reached.
Answer RunWithoutDisplay(const QStringList& arguments) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.insert("QT_QPA_PLATFORM", "xcb");
  process.setProcessEnvironment(env);
  process.start(KORVANE_WINDOW_PATH, arguments);
  Answer answer;
  if (!process.waitForFinished(30000)) return answer;
  answer.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  answer.out = QString::fromLocal8Bit(process.readAllStandardOutput());
  answer.err = QString::fromLocal8Bit(process.readAllStandardError());
  return answer;
}

// "--workdir", "-h", ... in the names column of --help's options.
QSet<QString> HelpOptions(const QString& help) {
  QSet<QString> names;
  static const QRegularExpression line(R"(^  (-[^ ].*?)(  |$))");
  static const QRegularExpression name(R"(--?[a-z][a-z-]*)");
  for (const QString& text : help.split('\n')) {
    const QRegularExpressionMatch m = line.match(text);
    if (!m.hasMatch()) continue;
    for (const auto& n : name.globalMatch(m.captured(1))) names.insert(n.captured());
  }
  return names;
}

// The options in bold in the tags of the page's OPTIONS section.
QSet<QString> PageOptions(const QString& page) {
  QSet<QString> names;
  bool options = false, tag = false;
  static const QRegularExpression bold(R"(\\fB([^\\]*(?:\\-[^\\]*)*)\\fR)");
  for (const QString& text : page.split('\n')) {
    if (text.startsWith(".SH ")) options = text == ".SH OPTIONS";
    if (text == ".TP") {
      tag = options;
      continue;
    }
    if (!tag) continue;
    tag = false;
    for (const auto& m : bold.globalMatch(text)) {
      names.insert(m.captured(1).replace("\\-", "-"));
    }
  }
  return names;
}

}  // namespace

class WindowCommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void version_without_a_display() {
    for (const QString& flag : {QString("--version"), QString("-v")}) {
      const Answer a = RunWithoutDisplay({flag});
      QCOMPARE(a.exit_code, 0);
      QCOMPARE(a.out, QString("korvane %1\n").arg(KORVANE_VERSION));
      QCOMPARE(a.err, QString());
    }
  }

  void help_without_a_display_matches_the_manual_page() {
    const Answer a = RunWithoutDisplay({"--help"});
    QCOMPARE(a.exit_code, 0);
    QVERIFY2(a.out.startsWith("Usage: "), qPrintable(a.out));
    const QSet<QString> help = HelpOptions(a.out);
    QVERIFY2(help.contains("--first-run") && help.contains("--workdir"),
             qPrintable(QStringList(help.values()).join(' ')));
    // --screenshot is for the documentation and hidden from --help.
    QVERIFY(!help.contains("--screenshot"));

    QFile page(KORVANE_SOURCE_DIR "/app/desktop/korvane.1");
    QVERIFY(page.open(QIODevice::ReadOnly));
    QCOMPARE(PageOptions(QString::fromUtf8(page.readAll())), help);
  }

  void other_arguments_still_need_the_window_system() {
    // Not an answer on the terminal: the start-up goes on to the window system as always.
    const Answer a = RunWithoutDisplay({"--workdir", "/nonexistent"});
    QVERIFY(a.exit_code != 0);
    QVERIFY2(a.err.contains("xcb"), qPrintable(a.err));
  }
};

QTEST_GUILESS_MAIN(WindowCommandLineTest)
#include "window_command_line_test.moc"
