#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "app/window/frm_zark5.h"
#include "app/window/screening_runner.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Korvane");
  QApplication::setStyle("Fusion");

  QCommandLineParser parser;
  parser.setApplicationDescription("Korvane: a stock screener for Japanese equities");
  parser.addHelpOption();
  const QCommandLineOption workdir_option(
      "workdir",
      "Working directory holding \"driver\" and the settings (default: the current one).", "DIR",
      ".");
  parser.addOption(workdir_option);
  // Saves a picture of the window once it has started, then ends; for the documentation.
  QCommandLineOption screenshot_option("screenshot", "Save a picture of the window and end.",
                                       "FILE");
  screenshot_option.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(screenshot_option);
  parser.process(app);

  korvane::FrmZark5 window(
      std::filesystem::path(QFile::encodeName(parser.value(workdir_option)).toStdString()));
  window.SetScreeningRunner(korvane::RunWindowScreening);

  const QString screenshot = parser.value(screenshot_option);
  if (!screenshot.isEmpty()) {
    // Nobody is there to close a message box: report on the terminal instead.
    window.SetMessageSink([](const QString& title, const QString& text) {
      std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(),
                   text.toLocal8Bit().constData());
    });
  }

  window.Start();

  if (!screenshot.isEmpty()) {
    QTimer::singleShot(500, &window, [&window, &screenshot] {
      const bool saved = window.grab().save(screenshot, "PNG");
      if (!saved) {
        std::fprintf(stderr, "korvane: cannot write %s\n", screenshot.toLocal8Bit().constData());
      }
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
