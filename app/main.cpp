#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/window/first_run.h"
#include "app/window/program.h"
#include "data/formats.h"

namespace {

std::filesystem::path LocalPath(const QString& text) {
  return std::filesystem::path(QFile::encodeName(text).toStdString());
}

void PrintToTerminal(const QString& title, const QString& text) {
  std::fprintf(stderr, "%s: %s\n", title.toLocal8Bit().constData(), text.toLocal8Bit().constData());
}

// --help and --version, answered on the terminal before the window system is opened, so that they
// work without a display. Nothing when the arguments ask for something else or hold Qt's own
// options (-platform, -style...): QApplication takes those, and the parse after it answers.
std::optional<int> AnswerWithoutWindow(QCommandLineParser& parser, int argc, char** argv,
                                       const QCommandLineOption& help,
                                       const QCommandLineOption& version) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!parser.parse(arguments)) return std::nullopt;
  if (parser.isSet(help)) {
    // The usage line names the program as started: an application without a window gives it.
    const QCoreApplication named(argc, argv);
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("korvane %s\n", KORVANE_VERSION);
    return 0;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Korvane: a stock screener for Japanese equities");
  const QCommandLineOption help_option = parser.addHelpOption();
  const QCommandLineOption version_option = parser.addVersionOption();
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
  const QCommandLineOption first_run_option(
      "first-run",
      "As the desktop entry starts it: the working directory is ~/.local/share/korvane (made when "
      "missing) unless --workdir is given, and without a \"driver\" there a guide first sets up "
      "the market data.");
  parser.addOption(first_run_option);
  const QCommandLineOption restore_settings_option(
      "restore-settings",
      "Start with the saved settings (Zarek8Env.csv) applied, as if 前回の設定 had been pressed; "
      "nothing changes when none are saved yet.");
  parser.addOption(restore_settings_option);
  parser.addPositionalArgument("FILE", "With --results: the results file to open.", "[FILE]");
  // Saves a picture of the first window once it has started, then ends; for the documentation.
  QCommandLineOption screenshot_option("screenshot", "Save a picture of the window and end.",
                                       "FILE");
  screenshot_option.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(screenshot_option);
  if (const std::optional<int> status =
          AnswerWithoutWindow(parser, argc, argv, help_option, version_option)) {
    return *status;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName("Korvane");
  QApplication::setApplicationVersion(KORVANE_VERSION);
  QApplication::setStyle("Fusion");
  parser.process(app);

  korvane::ProgramOptions options;
  options.workdir = LocalPath(parser.value(workdir_option));
  options.first_run = parser.isSet(first_run_option);
  if (options.first_run && !parser.isSet(workdir_option))
    options.workdir = korvane::DesktopWorkdir();
  options.workdir_given = parser.isSet(workdir_option);
  options.show_results = parser.isSet(show_results_option);
  options.restore_settings = parser.isSet(restore_settings_option);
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
      if (program.first_run_dialog() && program.first_run_dialog()->isVisible()) {
        shown = program.first_run_dialog();
      }
      const bool saved = shown->grab().save(screenshot, "PNG");
      if (!saved) {
        std::fprintf(stderr, "korvane: cannot write %s\n", screenshot.toLocal8Bit().constData());
      }
      QCoreApplication::exit(saved ? 0 : 1);
    });
  }
  return app.exec();
}
