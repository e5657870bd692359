#pragma once

#include "app/window/window_controls.h"
#include "base/status.h"
#include "screening/screening_settings.h"

namespace korvane {

// The settings as the controls hold them now.
ScreeningSettings SettingsFromControls(const WindowControls& controls);

// Puts `settings` into the controls, hidden ones included. A universe choice outside 0..14 fails,
// and then no control changes.
Status ApplySettingsToControls(const ScreeningSettings& settings, WindowControls& controls);

}  // namespace korvane
