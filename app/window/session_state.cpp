#include "app/window/session_state.h"

#include "data/formats.h"

namespace korvane {

std::filesystem::path SessionState::settings_path() const {
  return workdir / formats::kSettingsFile;
}

}  // namespace korvane
