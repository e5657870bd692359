// The file "driver": the bytes become the file in a scratch working directory, which also holds a
// folder "data" for a relative name to find.

#include <filesystem>

#include "data/driver_file.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace korvane;
  static const std::filesystem::path workdir = [] {
    std::filesystem::create_directory(fuzz::ScratchDir() / "data");
    return fuzz::ScratchDir();
  }();
  fuzz::WriteScratchFile(workdir / "driver", fuzz::Bytes(data, size));
  const auto dir = ReadDriverFile(workdir);
  if (dir.ok()) {
    std::error_code ec;
    fuzz::Check(std::filesystem::is_directory(*dir, ec), "the data directory named exists");
  } else {
    fuzz::Check(!dir.status().message().empty(), "a failure says why");
  }
  return 0;
}
