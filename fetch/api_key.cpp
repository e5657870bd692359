#include "fetch/api_key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/file_io.h"
#include "base/message_text.h"

namespace korvane {
namespace {

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// A key goes into an HTTP header: no control characters (a line break would end the header), no
// blanks, nothing outside ASCII.
bool UsableKey(const std::string& key) {
  if (key.empty()) return false;
  for (unsigned char c : key) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

StatusOr<std::string> KeyOfFile(const std::filesystem::path& file) {
  const std::string named = "the key file " + QuotePath(file);
  int error = 0;
  const int fd = OpenRegularFile(AT_FDCWD, file.c_str(), &error);
  if (fd < 0) {
    return Status::Error(
        error == kNotRegularFile ? StatusKind::kNotRegularFile : KindOfErrno(error),
        OpenFailureMessage(file, error) + " (--api-key-file)", file);
  }
  struct stat info = {};
  const bool stated = ::fstat(fd, &info) == 0;
  std::string bytes;
  if (stated && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0) {
    char buffer[kMaxApiKeyFile + 1];
    ssize_t got = 0;
    while (bytes.size() <= kMaxApiKeyFile && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<size_t>(got));
    }
  }
  ::close(fd);
  if (!stated) return Status::Error(StatusKind::kIoError, named + " cannot be read", file);
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(info.st_mode & 0777));
    return Status::Error(StatusKind::kNoPermission,
                         named + " may be read or changed by others (mode " + mode +
                             "); make it private with: chmod 600 " + QuotePath(file),
                         file);
  }
  if (bytes.size() > kMaxApiKeyFile) {
    return Status::Error(StatusKind::kTooLarge,
                         named + " holds more than " + std::to_string(kMaxApiKeyFile) +
                             " bytes; it should hold the key alone",
                         file);
  }
  const std::string key = Trimmed(bytes.substr(0, bytes.find('\n')));
  if (!UsableKey(key)) {
    return Status::Error(StatusKind::kBadContent,
                         named + (key.empty() ? " holds no key on its first line"
                                              : " holds a key with blanks or control characters "
                                                "in it; write the key alone on the first line"),
                         file);
  }
  return key;
}

}  // namespace

StatusOr<std::string> ReadApiKey(const std::optional<std::filesystem::path>& key_file,
                                 const char* variable) {
  if (key_file) return KeyOfFile(*key_file);
  const char* value = std::getenv(variable);
  if (!value || Trimmed(value).empty()) {
    return Status::Error(StatusKind::kNotFound,
                         std::string("no API key: set the environment variable ") + variable +
                             " (export " + variable +
                             "=...) or name a private file holding it with --api-key-file");
  }
  const std::string key = Trimmed(value);
  if (!UsableKey(key)) {
    return Status::Error(
        StatusKind::kInvalidArgument,
        std::string("the environment variable ") + variable +
            " holds blanks or control characters inside the key; set it to the key "
            "alone");
  }
  return key;
}

}  // namespace korvane
