#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "data/market.h"

namespace korvane {

// What the window keeps besides its controls: the working directory and the market opened at
// start-up, which a screening run reads. No widgets here.
struct SessionState {
  std::filesystem::path workdir;  // where "driver", the settings, results and my-fund files lie

  std::optional<Market> market;  // opened once at start-up

  // Why the market is not open (the message start-up showed); empty once it is.
  std::string load_failure;

  bool data_loaded() const { return market.has_value(); }
  std::filesystem::path settings_path() const;
};

}  // namespace korvane
