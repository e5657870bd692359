#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "screening/screening_settings.h"

namespace korvane {

// Named screens: settings kept under a name in the working directory, one settings file each,
// "screens/NAME.csv", in the format of Zarek8Env.csv (so a saved screen reads back as the very
// settings, and its bytes are those SaveSettings writes for them).

inline constexpr const char* kScreensFolder = "screens";
inline constexpr size_t kMaxScreenNameBytes = 64;

// What is wrong with a screen's name, so that each front end can say it in its own words.
enum class ScreenNameProblem {
  kNone,
  kEmpty,
  kTooLong,           // more than kMaxScreenNameBytes bytes
  kPathSeparator,     // holds "/" or "\"
  kDotDot,            // holds ".."
  kLeadingDotOrDash,  // starts with "." or "-"
  kControlCharacter,
};

// A name a screen may have: 1 to 64 bytes of UTF-8, no "/" or "\", not "." or "..", not
// starting with "." or "-", no control character. The first rule `name` breaks, or kNone.
ScreenNameProblem FindScreenNameProblem(std::string_view name);

// FindScreenNameProblem as a Status: fails with a message that says what to change.
Status CheckScreenName(std::string_view name);

// Whether the screen `name` is saved (its file exists); the name is not checked.
bool NamedScreenExists(const std::filesystem::path& workdir, std::string_view name);

// "WORKDIR/screens/NAME.csv"; the name is not checked.
std::filesystem::path NamedScreenPath(const std::filesystem::path& workdir, std::string_view name);

// Saves `settings` as the screen `name` (replacing one of that name), making the folder.
Status SaveNamedScreen(const std::filesystem::path& workdir, std::string_view name,
                       const ScreeningSettings& settings);

// The settings of the screen `name`; a missing one fails naming it and saying how to list them.
StatusOr<ScreeningSettings> ReadNamedScreen(const std::filesystem::path& workdir,
                                            std::string_view name);

// The names of the saved screens, sorted; none when the folder does not exist.
std::vector<std::string> ListNamedScreens(const std::filesystem::path& workdir);

// Removes the screen `name`; a missing one fails naming it.
Status RemoveNamedScreen(const std::filesystem::path& workdir, std::string_view name);

}  // namespace korvane
