#include "app/window/program.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

#include "app/window/qt_translations.h"
#include "app/window/screening_runner.h"
#include "data/formats.h"

namespace korvane {

Program::Program(ProgramOptions options) : options_(std::move(options)) {
  if (QCoreApplication* app = QCoreApplication::instance()) InstallQtTranslations(*app);
  if (options_.results_file) return;
  main_ = std::make_unique<FrmZark5>(options_.workdir);
  main_->SetScreeningRunner(RunWindowScreening);
  if (options_.show_results) {
    main_->SetRunCompleted([this](const FrmZark5::CompletedRun& run) {
      ResultsSource source;
      source.workdir = run.workdir;
      source.results_file = run.workdir / formats::kResultsFile;
      source.market = run.market;
      source.settings = run.settings;
      source.screen_bar = run.screen_bar;
      OpenResults(std::move(source));
      // The run is over: the main window gives way to the results. Deleted later, as the run
      // button's handler is still on the stack.
      main_->close();
    });
  }
}

Program::~Program() = default;

void Program::SetResultsWindowSetup(std::function<void(ResultsWindow&)> setup) {
  results_setup_ = std::move(setup);
}

void Program::Start() {
  if (options_.results_file) {
    ResultsSource source;
    source.workdir =
        options_.workdir_given ? options_.workdir : ResultsFileWorkdir(*options_.results_file);
    source.results_file = *options_.results_file;
    OpenResults(std::move(source));
    return;
  }
  main_->Start();
}

void Program::OpenResults(ResultsSource source) {
  results_ = std::make_unique<ResultsWindow>();
  if (results_setup_) results_setup_(*results_);
  results_->show();
  results_->Open(std::move(source));
}

}  // namespace korvane
