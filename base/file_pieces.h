#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "base/status.h"

namespace korvane {

// WriteFileAtomically (base/file_io.h) for contents made piece by piece, for a file too large to
// hold in memory: the same temporary file, sync and rename, with the same failures. `produce` hands
// each piece in order to `write`, which returns false once a write has failed (`produce` may then
// stop; the old file is left as it was).
Status WriteFileAtomicallyInPieces(
    const std::filesystem::path& path,
    const std::function<void(const std::function<bool(std::string_view)>& write)>& produce);

}  // namespace korvane
