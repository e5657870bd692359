#pragma once

#include "app/settings/screening_settings.h"
#include "app/window/window_controls.h"
#include "base/status.h"

namespace korvane {

// The settings as the controls hold them now.
ScreeningSettings SettingsFromControls(const WindowControls& controls);

// Puts `settings` into the controls, hidden ones included. Checks every value first: a check-box
// value other than 0 or 1, or an option index outside its group, fails naming the control, and then
// no control changes.
Status ApplySettingsToControls(const ScreeningSettings& settings, WindowControls& controls);

}  // namespace korvane
