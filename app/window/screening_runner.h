#pragma once

#include "app/window/run_host.h"

namespace korvane {

// The screening run behind the run button, as a ScreeningRunner for FrmZark5::SetScreeningRunner.
// Screens on the selected date (none selected: bar 0) with the market data of the host's session,
// reading the inputs from the host whenever the run needs them. Status lines go to the host's
// status boxes, the host yields once per universe record, and a failed universe build shows the
// builder's box. An unusable parameter text shows a box naming it and refuses the run before
// anything is written. Series files that could not be read are listed in one box after a complete
// run, and a results file that cannot be written in another; both then end like any complete run.
RunOutcome RunWindowScreening(RunHost& host);

}  // namespace korvane
