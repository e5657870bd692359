#pragma once

#include <filesystem>

#include "base/status.h"

namespace korvane {

// Reads the data directory from the file "driver" in `workdir`: its first comma-separated item
// (CP932). A relative directory is taken relative to `workdir`. Fails, naming the file, when
// "driver" is missing, unreadable or empty (the failure's path is "driver"), or when the directory
// it names does not exist or is not a folder (the failure's path is that directory).
StatusOr<std::filesystem::path> ReadDriverFile(const std::filesystem::path& workdir);

// Writes "driver" into `workdir` naming `data_dir` (a folder ends in "/"), as ReadDriverFile reads
// it: one quoted item in CP932 and CR LF, written whole or not at all. Fails, naming the path and
// writing nothing, when the path holds a character CP932 cannot represent or a double quote.
Status WriteDriverFile(const std::filesystem::path& workdir, const std::filesystem::path& data_dir);

}  // namespace korvane
