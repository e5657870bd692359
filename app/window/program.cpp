#include "app/window/program.h"

#include <QCoreApplication>
#include <QTimer>
#include <utility>

#include "app/window/qt_translations.h"
#include "app/window/screening_runner.h"
#include "data/formats.h"

namespace korvane {

Program::Program(ProgramOptions options)
    : options_(std::move(options)), program_end_([] { QCoreApplication::exit(0); }) {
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

void Program::SetFirstRunSetup(std::function<void(FirstRunDialog&)> setup) {
  first_run_setup_ = std::move(setup);
}

void Program::SetProgramEnd(std::function<void()> end) { program_end_ = std::move(end); }

void Program::Start() {
  if (options_.results_file) {
    ResultsSource source;
    source.workdir =
        options_.workdir_given ? options_.workdir : ResultsFileWorkdir(*options_.results_file);
    source.results_file = *options_.results_file;
    OpenResults(std::move(source));
    return;
  }
  if (options_.first_run) {
    // A folder that cannot be made is named by the guide's choices when they write into it.
    MakeWorkdir(options_.workdir);
    if (!HasDriverFile(options_.workdir)) {
      OpenFirstRun();
      return;
    }
  }
  StartMainWindow();
}

void Program::StartMainWindow() {
  main_->Start();
  if (options_.restore_settings) main_->RestoreSettingsAtStart();
}

void Program::OpenFirstRun() {
  first_run_ = std::make_unique<FirstRunDialog>(options_.workdir);
  if (first_run_setup_) first_run_setup_(*first_run_);
  // The main window shows before the guide closes, so the program never runs out of windows.
  connect(first_run_.get(), &FirstRunDialog::ready, this, [this] { StartMainWindow(); });
  connect(first_run_.get(), &QDialog::rejected, this, [this] { program_end_(); });
  first_run_->show();
}

void Program::OpenResults(ResultsSource source) {
  results_ = std::make_unique<ResultsWindow>();
  if (results_setup_) results_setup_(*results_);
  results_->show();
  results_->Open(std::move(source));
}

}  // namespace korvane
