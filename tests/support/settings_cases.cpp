/*
 * Loads the demo settings file from the source tree and derives settings for tests from screening
 * settings.
 */
#include "tests/support/settings_cases.h"

#include <filesystem>

#include "data/universe_builder.h"
#include "settings/settings_file.h"

namespace korvane::testing {

StatusOr<ScreeningSettings> DemoSettingsForEveryStock() {
  auto demo = RestoreSettings(std::filesystem::path(KORVANE_SOURCE_DIR) /
                              "docs/demo-settings/Zarek8Env.csv");
  // A failed load is returned unchanged; only a loaded result gets its universe switched.
  if (demo.ok()) demo->universe.choice = kUniverseAllStocks;
  return demo;
}

ScreeningSettings WithEveryCriterion(ScreeningSettings base) {
  base.switches.ticked.fill(true);
  base.switches.band_fell_below_one_sigma = true;
  base.switches.band_between_one_sigma_and_middle = true;
  return base;
}

}  // namespace korvane::testing
