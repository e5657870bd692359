#include "settings/named_screens.h"

#include <algorithm>
#include <system_error>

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
  std::error_code ec;
  std::filesystem::create_directories(workdir / kScreensFolder, ec);
  if (ec) {
    return Status::Error(
        KindOfErrno(ec.value()),
        "cannot make the folder " + (workdir / kScreensFolder).string() + ": " + ec.message(),
        workdir / kScreensFolder);
  }
  return SaveSettings(NamedScreenPath(workdir, name), settings);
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
  std::error_code ec;
  if (!std::filesystem::remove(NamedScreenPath(workdir, name), ec)) {
    if (ec) {
      return Status::Error(
          KindOfErrno(ec.value()),
          "cannot remove " + NamedScreenPath(workdir, name).string() + ": " + ec.message(),
          NamedScreenPath(workdir, name));
    }
    return NotFound(workdir, name);
  }
  return {};
}

}  // namespace korvane
