#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <filesystem>

#include "app/window/program.h"
#include "data/formats.h"

namespace {

std::filesystem::path LocalPath(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

void PrintToTerminal(const QString& title, const QString& text) {
  std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

}  // namespace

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
  const QCommandLineOption results_option(
      "results",
      "Open only the results window over FILE (default: Zarek8.TXT of the working directory).");
  parser.addOption(results_option);
  const QCommandLineOption show_results_option(
      "show-results", "When a run completes, open the results window instead of ending.");
  parser.addOption(show_results_option);
  parser.addPositionalArgument("FILE", "With --results: the results file to open.", "[FILE]");
  // Saves a picture of the first window once it has started, then ends; for the documentation.
  QCommandLineOption screenshot_option("screenshot", "Save a picture of the window and end.",
                                       "FILE");
  screenshot_option.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(screenshot_option);
  parser.process(app);

  korvane::ProgramOptions options;
  options.workdir = LocalPath(parser.value(workdir_option));
  options.workdir_given = parser.isSet(workdir_option);
  options.show_results = parser.isSet(show_results_option);
  const QStringList positional = parser.positionalArguments();
  if (parser.isSet(results_option)) {
    options.results_file = positional.isEmpty() ? options.workdir / korvane::formats::kResultsFile
                                                : LocalPath(positional.front());
  } else if (!positional.isEmpty()) {
    std::fprintf(stderr, "korvane: a FILE is given only with --results\n");
    return 2;
  }

  korvane::Program program(options);
  const QString screenshot = parser.value(screenshot_option);
  if (!screenshot.isEmpty()) {
    // Nobody is there to close a message box: report on the terminal instead.
    if (program.main_window()) program.main_window()->SetMessageSink(PrintToTerminal);
    program.SetResultsWindowSetup([](korvane::ResultsWindow& window) {
      window.SetMessageSink(
          [](bool, const QString& title, const QString& text) { PrintToTerminal(title, text); });
    });
  }

  program.Start();

  if (!screenshot.isEmpty()) {
    QTimer::singleShot(800, &app, [&program, &screenshot] {
      QWidget* shown = program.results_window() ? static_cast<QWidget*>(program.results_window())
                                                : static_cast<QWidget*>(program.main_window());
      const bool saved = shown->grab().save(screenshot, "PNG");
      if (!saved) {
        std::fprintf(stderr, "korvane: cannot write %s\n", screenshot.toLocal8Bit().constData());
      }
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
