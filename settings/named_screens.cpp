#include "settings/named_screens.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/file_io.h"
#include "base/message_text.h"
#include "settings/settings_file.h"

namespace korvane {
namespace {

constexpr const char* kScreenSuffix = ".csv";

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

Status NotFound(const std::filesystem::path& workdir, std::string_view name) {
  return Status::Error(StatusKind::kNotFound,
                       "no screen named " + Quoted(name) + " (" +
                           NamedScreenPath(workdir, name).string() +
                           " does not exist); `korvane-cli screens` lists the saved ones",
                       NamedScreenPath(workdir, name));
}

}  // namespace

ScreenNameProblem FindScreenNameProblem(std::string_view name) {
  if (name.empty()) return ScreenNameProblem::kEmpty;
  if (name.size() > kMaxScreenNameBytes) return ScreenNameProblem::kTooLong;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
    return ScreenNameProblem::kPathSeparator;
  }
  if (name.find("..") != std::string_view::npos) return ScreenNameProblem::kDotDot;
  if (name.front() == '.' || name.front() == '-') return ScreenNameProblem::kLeadingDotOrDash;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return ScreenNameProblem::kControlCharacter;
    }
  }
  return ScreenNameProblem::kNone;
}

Status CheckScreenName(std::string_view name) {
  std::string why;
  switch (FindScreenNameProblem(name)) {
    case ScreenNameProblem::kNone:
      return {};
    case ScreenNameProblem::kEmpty:
      why = "empty";
      break;
    case ScreenNameProblem::kTooLong:
      why = "longer than " + std::to_string(kMaxScreenNameBytes) + " bytes";
      break;
    case ScreenNameProblem::kPathSeparator:
      why = "holds a path separator";
      break;
    case ScreenNameProblem::kDotDot:
      why = "holds \"..\"";
      break;
    case ScreenNameProblem::kLeadingDotOrDash:
      why = "starts with \".\" or \"-\"";
      break;
    case ScreenNameProblem::kControlCharacter:
      why = "holds a control character";
      break;
  }
  return Status::Error(StatusKind::kInvalidArgument,
                       "screen name " + Quoted(name) + ": " + why +
                           "; use letters, digits, - and _ (e.g. momentum-30)");
}

bool NamedScreenExists(const std::filesystem::path& workdir, std::string_view name) {
  std::error_code ec;
  return std::filesystem::exists(NamedScreenPath(workdir, name), ec);
}

std::filesystem::path NamedScreenPath(const std::filesystem::path& workdir, std::string_view name) {
  return workdir / kScreensFolder / (std::string(name) + kScreenSuffix);
}

Status SaveNamedScreen(const std::filesystem::path& workdir, std::string_view name,
                       const ScreeningSettings& settings) {
  if (Status st = CheckScreenName(name); !st.ok()) return st;
  // The working directory may be reached through links; the screens folder in it is opened
  // without following one, so a screen never lands where a link planted there points.
  auto folder = Folder::Open(workdir, kScreensFolder, /*create=*/true);
  if (!folder.ok()) return folder.status();
  const std::filesystem::path path = NamedScreenPath(workdir, name);
  StatusOr<std::string> bytes = EncodeSettingsFile(settings);
  if (!bytes.ok()) {
    return Status::Error(bytes.status().kind(),
                         QuotePath(path) + " not saved: " + bytes.status().message(), path);
  }
  return WriteFileAtomically(*folder, path.filename().string(), *bytes);
}

StatusOr<ScreeningSettings> ReadNamedScreen(const std::filesystem::path& workdir,
                                            std::string_view name) {
  if (Status st = CheckScreenName(name); !st.ok()) return st;
  if (!NamedScreenExists(workdir, name)) return NotFound(workdir, name);
  return RestoreSettings(NamedScreenPath(workdir, name));
}

std::vector<std::string> ListNamedScreens(const std::filesystem::path& workdir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(workdir / kScreensFolder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    if (path.extension() != kScreenSuffix || !it->is_regular_file(ec)) continue;
    const std::string name = path.stem().string();
    if (CheckScreenName(name).ok()) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

Status RemoveNamedScreen(const std::filesystem::path& workdir, std::string_view name) {
  if (Status st = CheckScreenName(name); !st.ok()) return st;
  auto folder = Folder::Open(workdir, kScreensFolder, /*create=*/false);
  if (!folder.ok()) {
    if (folder.status().kind() == StatusKind::kNotFound) return NotFound(workdir, name);
    return folder.status();
  }
  const std::filesystem::path path = NamedScreenPath(workdir, name);
  if (::unlinkat(folder->fd(), path.filename().c_str(), 0) != 0) {
    const int error = errno;
    if (error == ENOENT) return NotFound(workdir, name);
    return Status::Error(KindOfErrno(error),
                         "cannot remove " + path.string() + ": " +
                             std::error_code(error, std::generic_category()).message(),
                         path);
  }
  return {};
}

}  // namespace korvane
