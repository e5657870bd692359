#pragma once

#include "app/window/run_host.h"

namespace korvane {

// The screening run behind the run button, as a ScreeningRunner for FrmZark5::SetScreeningRunner.
// Screens on the selected date (none selected: bar 0) with the market data of the host's session,
// reading the inputs from the host whenever the run needs them. Status lines go to the host's
// status boxes, the host yields once per universe record, and a failed universe build shows the
// builder's box. An unusable parameter text shows a box naming it and refuses the run before
// anything is written. A universe build that stopped before listing any stock ends the run without
// a results file: one more box names the file it stopped on and what to do, and the run counts as
// refused (no results window, the settings not saved). After a complete run, a universe work file
// that could not be written (the run screened the list it built) is told in one box, the series
// files and folders that could not be read in another, and a results file that cannot be written in
// a third; all then end like any complete run.
RunOutcome RunWindowScreening(RunHost& host);

}  // namespace korvane
