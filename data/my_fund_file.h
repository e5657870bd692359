#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "data/formats.h"

namespace korvane {

// The stock codes of a my-fund file: up to 999 records of 40 bytes whose first 4 bytes are the
// code as a float. Record k (1 to 999) starts at byte offset 40 * k - 1, so the 39 bytes before
// record 1 are never read. A record whose code bytes do not lie inside the file is empty (code 0).
struct MyFundList {
  bool found = false;                                  // false when the file does not exist
  std::array<float, formats::kMyFundRecords> codes{};  // codes[k - 1] is the code of record k
};

// The codes of my-fund file bytes.
MyFundList ParseMyFundFile(std::string_view bytes);

// Reads the my-fund file at `path`. A missing file reads as empty with `found` false and is not
// created. Fails, naming the file, when it exists but cannot be read.
StatusOr<MyFundList> ReadMyFundFile(const std::filesystem::path& path);

// The my-fund file name for the text of the my-fund box: "INPTMP" followed by the text, which must
// be ASCII digits only (empty names "INPTMP"). Nothing for any other text, so that a typed text
// never reaches the file system as a path.
std::optional<std::string> MyFundFileName(std::string_view number_text);

}  // namespace korvane
