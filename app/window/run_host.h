#pragma once

#include <functional>
#include <string>

#include "app/window/session_state.h"
#include "screening/screening_settings.h"

namespace korvane {

// What a screening run may use of the window while it works. Texts are UTF-8.
class RunHost {
 public:
  virtual ~RunHost() = default;

  // The working directory and the market data loaded at start-up (loaded whenever a run starts).
  virtual const SessionState& session() const = 0;

  // The current values of the inputs. A run reads them when it needs them, so a change made in the
  // window during a run takes effect from the next read.
  virtual ScreeningSettings ReadInputs() const = 0;

  // The 0-based selected position of the date list, -1 when nothing is selected.
  virtual int SelectedDatePosition() const = 0;

  // Sets status line txtBmenu(`index`), 0..5. During a run the window shows the latest texts at a
  // bounded rate from Yield and always when the run returns; nothing is painted per call.
  virtual void SetStatusLine(int index, const std::string& text) = 0;

  // Processes pending window events, so the window repaints and its buttons work. Returns false
  // once the program is ending (the stop button was pressed or the window closed): the run must
  // then return at once, writing nothing.
  virtual bool Yield() = 0;

  // The failure box of the universe builder: critical icon, `title`, `text`, one OK button. Returns
  // when the user has closed it.
  virtual void ShowUniverseBuildFailure(const std::string& title, const std::string& text) = 0;

  // A critical box with the program's name as its title, for anything else the run must tell the
  // user (an unusable parameter text, a results file that cannot be written). Returns when the user
  // has closed it.
  virtual void ShowError(const std::string& text) = 0;
};

enum class RunOutcome {
  kCompleted,  // the results file is written: the window saves the settings and ends the program
  kAbandoned,  // Yield returned false: the program is already ending
  kRefused,    // the run did nothing and has told the user why: the window stays as it was
};

// The screening run behind the run button. It is called only while no other run is in progress and
// the market data is loaded.
using ScreeningRunner = std::function<RunOutcome(RunHost& host)>;

}  // namespace korvane
