#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/window/first_run_dialog.h"
#include "app/window/frm_zark5.h"
#include "app/window/results_window.h"

namespace korvane {

// What the program was started with.
struct ProgramOptions {
  std::filesystem::path workdir = ".";
  // Whether `workdir` was given; a results file opened alone without it reads "driver" and the
  // settings from its own folder (ResultsFileWorkdir).
  bool workdir_given = false;
  // After a completed run, open the results window over the new results instead of ending.
  bool show_results = false;
  // Open only the results window over this results file.
  std::optional<std::filesystem::path> results_file;
  // Started from the desktop entry: the working directory is made when missing, and when it holds
  // no "driver" the first-run guide comes before the main window (which then starts as usual once
  // the guide has written "driver"; closing the guide ends the program).
  bool first_run = false;
  // Once the main window has started, apply the saved settings as 前回の設定 does (silently when
  // nothing is saved yet).
  bool restore_settings = false;
};

// The program's windows: the main window as always, or the results window alone; with
// show_results the main window hands a completed run to a results window. Qt's own dialogs speak
// Japanese as the windows do (InstallQtTranslations).
class Program : public QObject {
  Q_OBJECT

 public:
  explicit Program(ProgramOptions options);
  ~Program() override;

  // Shows the first window: the results window over options.results_file, else the main window
  // (which reads "driver" and the calendars as it starts), or before it the first-run guide.
  void Start();

  // The windows, once shown (the main window is made at once unless the results window is opened
  // alone).
  FrmZark5* main_window() const { return main_.get(); }
  ResultsWindow* results_window() const { return results_.get(); }
  FirstRunDialog* first_run_dialog() const { return first_run_.get(); }

  // Called with every results window made, before it opens its file (tests replace its boxes).
  void SetResultsWindowSetup(std::function<void(ResultsWindow&)> setup);
  // Called with the first-run guide before it shows (tests replace its file choosers and boxes).
  void SetFirstRunSetup(std::function<void(FirstRunDialog&)> setup);
  // Ends the program when the first-run guide is closed without a choice (default: leaves the
  // event loop).
  void SetProgramEnd(std::function<void()> end);

 private:
  void OpenResults(ResultsSource source);
  void OpenFirstRun();
  void StartMainWindow();

  ProgramOptions options_;
  std::unique_ptr<FrmZark5> main_;
  std::unique_ptr<ResultsWindow> results_;
  std::function<void(ResultsWindow&)> results_setup_;
  std::unique_ptr<FirstRunDialog> first_run_;
  std::function<void(FirstRunDialog&)> first_run_setup_;
  std::function<void()> program_end_;
};

}  // namespace korvane
