#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/status.h"
#include "screening/screening_settings.h"

namespace korvane {

// The settings file "Zarek8Env.csv" keeps a ScreeningSettings in six comma-separated lines, CP932
// with CR LF (docs/formats.md): the ten criterion ticks; the sixteen parameter texts; the two tests
// of the +1 sigma band criterion; the direction of the price cross; the direction of the dip
// check's cross; the universe choice and the my-fund number.

// The six lines for `settings`. Fails, naming the item as a person finds it in the window, when a
// text holds a double quote or a character that Shift-JIS cannot hold, or the universe choice lies
// outside 0..14 (kInvalidArgument).
StatusOr<std::string> EncodeSettingsFile(const ScreeningSettings& settings);

// Reads settings file bytes: items in order, line breaks counting only as separators. Fails, naming
// `file_name`, the line and item and what the item is, on a short file, an item that is not a
// number where one belongs, or a value outside its choices (kBadContent, path `file_name`).
StatusOr<ScreeningSettings> DecodeSettingsFile(std::string_view bytes,
                                               const std::string& file_name);

// Writes the settings file at `path` atomically. Fails with EncodeSettingsFile's failure (kind
// kInvalidArgument) or WriteFileAtomically's, both naming `path`.
Status SaveSettings(const std::filesystem::path& path, const ScreeningSettings& settings);

// Reads the settings file at `path`; a missing file is an error that names it (kNotFound), and
// every failure carries ReadWholeFile's or DecodeSettingsFile's kind.
StatusOr<ScreeningSettings> RestoreSettings(const std::filesystem::path& path);

}  // namespace korvane
