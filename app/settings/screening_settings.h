#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "base/status.h"

namespace korvane {

// Everything the settings file keeps: the criteria, their parameter texts (UTF-8, as typed), the
// option choices and the universe choice. Member names are the window's control names. The
// defaults are the window's design values.
struct ScreeningSettings {
  std::array<int, 10> chkKen{};  // 0 unchecked, 1 checked
  std::array<std::string, 16> txtShuki{"0", "30", "5", "5", "25", "5", "1.3", "0",
                                       "10", "5", "25", "9", "3", "3", "0", "20"};
  std::array<int, 2> chkBoll{};  // 0 unchecked, 1 checked
  int optma = 0;                 // 0 "上抜いた" (crosses upwards), 1 "下抜いた" (downwards)
  int optSTC = 0;                // 0 "GC", 1 "DC"
  int optKubun = 2;              // universe choice 0..14
  std::string txtUserShtNo;      // my-fund number text

  bool operator==(const ScreeningSettings&) const = default;
};

// The six lines of the settings file for `settings`, in CP932 with CR LF. Fails, naming the box,
// when a text holds a double quote or a character that Shift-JIS cannot hold.
StatusOr<std::string> EncodeSettingsFile(const ScreeningSettings& settings);

// Reads settings file bytes. Fails, naming `file_name` and the line and item, on a short file, an
// item that is not a number where one belongs, or an index outside its group.
StatusOr<ScreeningSettings> DecodeSettingsFile(std::string_view bytes, const std::string& file_name);

// Writes the settings file at `path` atomically.
Status SaveSettings(const std::filesystem::path& path, const ScreeningSettings& settings);

// Reads the settings file at `path`; a missing file is an error that names it.
StatusOr<ScreeningSettings> RestoreSettings(const std::filesystem::path& path);

}  // namespace korvane
