#pragma once

#include <string>

#include "base/status.h"
#include "screening/screening_settings.h"

namespace korvane::testing {

// Settings with a name that says what they test, for tables of settings.
struct NamedSettings {
  std::string name;
  ScreeningSettings settings;
};

// The demo settings shipped in docs/demo-settings, with the universe set to every stock.
StatusOr<ScreeningSettings> DemoSettingsForEveryStock();

// `base` with every criterion ticked and both tests of the Bollinger bearish criterion.
ScreeningSettings WithEveryCriterion(ScreeningSettings base);

}  // namespace korvane::testing
