#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/status.h"

namespace korvane {

// The largest key file read: a key is a few hundred characters.
inline constexpr size_t kMaxApiKeyFile = 4096;

// The API key: from `key_file` when given, else from the environment variable `variable`. A key
// file must be a regular file that neither its group nor others may read or write (mode 600 or
// 400); its first line is the key, blanks around it dropped. A key holding a control character or
// a blank inside, or an empty key, is refused. Messages name the file or the variable, never the
// key.
StatusOr<std::string> ReadApiKey(const std::optional<std::filesystem::path>& key_file,
                                 const char* variable);

}  // namespace korvane
