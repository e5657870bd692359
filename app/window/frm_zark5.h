#pragma once

#include <QElapsedTimer>
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/window/run_host.h"
#include "app/window/session_state.h"
#include "app/window/window_controls.h"

class QCloseEvent;

namespace korvane {

// How often a run shows its status lines at most.
inline constexpr int kStatusPaintsPerSecond = 30;

// The main window "frmZark5": every input of a screening run, the three command buttons and the
// status lines, with the start-up that loads the calendars and the handlers of the buttons. Message
// boxes and the end of the program go through replaceable functions, so tests can watch them.
class FrmZark5 : public QWidget, public RunHost {
  Q_OBJECT

 public:
  // Shows a critical-error box with one OK button and returns when it is closed.
  using MessageSink = std::function<void(const QString& title, const QString& text)>;
  // Ends the program.
  using ProgramEnd = std::function<void()>;
  // What a completed run leaves for whoever shows its results.
  struct CompletedRun {
    std::filesystem::path workdir;
    std::optional<Market> market;
    ScreeningSettings settings;  // the inputs as the run ended with them
    int screen_bar = 0;
  };
  using RunCompleted = std::function<void(const CompletedRun&)>;

  explicit FrmZark5(std::filesystem::path workdir, QWidget* parent = nullptr);
  ~FrmZark5() override;

  void SetMessageSink(MessageSink sink);
  // Shows an information box with one OK button (default: a real box).
  void SetInformationSink(MessageSink sink);
  // When set, a completed run saves the settings as before and then calls `completed` instead of
  // ending the program. The window takes no more input after that.
  void SetRunCompleted(RunCompleted completed);
  void SetProgramEnd(ProgramEnd end);
  void SetScreeningRunner(ScreeningRunner runner);

  // Start-up: centres the window, shows and paints it, then reads "driver" and loads the daily
  // calendars into the date list. A failure shows a box naming the file and leaves the window open
  // without market data.
  void Start();

  const WindowControls& controls() const { return controls_; }
  WindowControls& controls() { return controls_; }
  bool running() const { return running_; }

  // The run button: ignored while a run is in progress; refused with a box when no market data is
  // loaded; otherwise runs the screening and, when it completes, saves the settings and ends (or
  // hands the run on, see SetRunCompleted). A refused run leaves the window as it was.
  void RunScreeningClicked();
  // The stop button: saves the settings and ends the program; a run in progress is abandoned.
  void SaveSettingsAndExit();
  // The restore button: reads the settings file into the controls. A missing file shows an
  // information box (nothing saved yet), a broken one a critical box naming it; neither changes
  // anything. Ignored while a run is in progress.
  void RestoreSettingsClicked();
  // The same at start-up (korvane --restore-settings): a missing settings file says nothing and
  // leaves the design values, as on a first start there is nothing saved yet.
  void RestoreSettingsAtStart();
  // Opens the market of the working directory ("driver", data directory, daily calendars), fills
  // the date list and selects the last bar of the reference series (the action of the hidden
  // button "日付読込"). A failure shows a box naming the file and leaves no market open.
  void LoadTradingCalendar();

  // Shows a critical-error box through the message sink.
  void ShowCritical(const QString& title, const QString& text);
  // Shows an information box through the information sink.
  void ShowInformation(const QString& title, const QString& text);

  // The shortest time between two showings of the status lines during a run (default: a thirtieth
  // of a second); 0 shows them at every yield.
  void SetStatusPaintInterval(int milliseconds);

  // RunHost
  const SessionState& session() const override { return session_; }
  ScreeningSettings ReadInputs() const override;
  int SelectedDatePosition() const override;
  // Sets status line txtBmenu(`index`). During a run the line takes the text at the next showing
  // (see SetStatusPaintInterval) or when the run ends, whichever comes first; otherwise at once,
  // painted before this returns.
  void SetStatusLine(int index, const std::string& text) override;
  bool Yield() override;
  void ShowUniverseBuildFailure(const std::string& title, const std::string& text) override;
  void ShowError(const std::string& text) override;

 signals:
  // Every change of a status line as the run makes it, before the line shows it.
  void statusLineChanged(int index, const QString& text);

 protected:
  // Closing from the title bar ends the program without saving; a run in progress is abandoned.
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void BuildCommandRow(QWidget* frame);
  void BuildCriteriaRows(QWidget* frame);
  void BuildDateColumn(QWidget* frame);
  void BuildUniverseFrame(QWidget* frame);
  void BuildStatusLines(QWidget* frame);
  void ConnectHandlers();
  void CentreOnScreen();
  void ShowDefaultMessageBox(QMessageBox::Icon icon, const QString& title, const QString& text);
  // Saves the controls' settings to the settings file; a failure shows a box naming it.
  void SaveCurrentSettings();
  // Reads the settings file into the controls; a missing file shows an information box unless
  // `quiet_when_missing`.
  void RestoreSettings(bool quiet_when_missing);
  // While a run holds the status lines, their changes are kept and shown only from Yield, at a
  // bounded rate; releasing them shows and paints the latest texts at once.
  void HoldStatusLines(bool hold);
  void ShowPendingStatusLines();

  QRect Twips(int left, int top, int width, int height) const;
  int Px(int twips) const;

  double dpi_;
  SessionState session_;
  WindowControls controls_;
  MessageSink message_sink_;
  MessageSink information_sink_;
  RunCompleted run_completed_;
  ProgramEnd program_end_;
  ScreeningRunner runner_;
  bool running_ = false;
  bool stop_requested_ = false;
  bool status_held_ = false;
  QElapsedTimer status_paint_clock_;
  int status_paint_interval_ms_ = 1000 / kStatusPaintsPerSecond;
  std::array<std::optional<std::string>, 6> pending_status_;
};

}  // namespace korvane
