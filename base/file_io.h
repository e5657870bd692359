#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/status.h"

namespace korvane {

// Reads a whole file. A missing file is an error whose message names it.
StatusOr<std::string> ReadWholeFile(const std::filesystem::path& path);

// Writes a file through a temporary file in the same folder renamed over the old one, so that an
// interrupted write never leaves a half-written file.
Status WriteFileAtomically(const std::filesystem::path& path, std::string_view contents);

}  // namespace korvane
