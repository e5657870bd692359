#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "data/data_dir.h"
#include "data/trading_calendar.h"

namespace korvane {

// What the window keeps besides its controls: the working directory and the market data loaded at
// start-up, which a screening run reads. No widgets here.
struct SessionState {
  std::filesystem::path workdir;  // where "driver", the settings, results and my-fund files lie

  std::optional<DataDir> data_dir;          // DataDir named by "driver"
  std::optional<TradingCalendar> calendar;  // daily calendars, filled once at start-up
  float last_bar = 0;                       // LastBar of the daily reference series 1001

  // Why the market data is not loaded (the message start-up showed); empty once it is.
  std::string load_failure;

  bool data_loaded() const { return data_dir.has_value() && calendar.has_value(); }
  std::filesystem::path settings_path() const;
};

}  // namespace korvane
