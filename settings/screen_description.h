#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"
#include "screening/screen_record.h"
#include "screening/screening_settings.h"

namespace korvane {

// The screen of a run on `date` and `bar` with `settings`, to keep beside its results file: the
// universe and the ticked criteria with their texts, and the settings file's lines for them.
ScreenRecord DescribeScreen(const ScreeningSettings& settings, int32_t date, int bar);

// The settings a recorded screen was run with, read back from its settings lines; fails, naming
// `file_name`, when they do not read as a settings file.
StatusOr<ScreeningSettings> SettingsOfScreen(const ScreenRecord& record,
                                             const std::string& file_name);

}  // namespace korvane
