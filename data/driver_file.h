#pragma once

#include <filesystem>

#include "base/status.h"

namespace korvane {

// Reads the data directory from the file "driver" in `workdir`: its first comma-separated item
// (CP932). A relative directory is taken relative to `workdir`. Fails, naming the file, when
// "driver" is missing, unreadable or empty (the failure's path is "driver"), or when the directory
// it names does not exist or is not a folder (the failure's path is that directory).
StatusOr<std::filesystem::path> ReadDriverFile(const std::filesystem::path& workdir);

}  // namespace korvane
