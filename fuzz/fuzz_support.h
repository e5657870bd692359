#pragma once

// What the fuzz targets share: the input as bytes, a scratch folder of the process's own for the
// readers that need files, and a check that stops the process when a promise of the code under
// test is broken, which the fuzzer then reports as a crash.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

namespace korvane::fuzz {

// The fuzz input as bytes.
inline std::string_view Bytes(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The bytes before the first `separator` and those after it; without one, the whole input twice.
// Lets one input stand for two files.
std::pair<std::string_view, std::string_view> SplitAt(std::string_view bytes, char separator);

// A folder of this process's own in the temporary folder ($TMPDIR, else /tmp), made on first use
// and removed with its contents when the process exits normally.
const std::filesystem::path& ScratchDir();

// Writes `bytes` to `path`, replacing the file. Stops the process when that fails: a target cannot
// go on without its files.
void WriteScratchFile(const std::filesystem::path& path, std::string_view bytes);

// Puts back a file a target replaced: writes `original`, or removes the file when it held nothing
// (there was none).
void RestoreScratchFile(const std::filesystem::path& path, std::string_view original);

// Stops the process with a message naming `what` when `condition` is false.
void Check(bool condition, const char* what);

}  // namespace korvane::fuzz
