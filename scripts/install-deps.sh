#!/usr/bin/env bash
# Installs the Debian packages that building and testing Korvane need, when any is missing.
# With the argument "clang", also those of the clang builds: the sanitizer build (preset
# "sanitize") and the fuzz targets (scripts/fuzz.sh); with "package", the tools that make and
# check the Debian package (scripts/package.sh).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n fonts-ipafont-gothic clang-format
  nlohmann-json3-dev libicu-dev libcurl4-openssl-dev libcpp-httplib-dev
  xvfb xauth librsvg2-bin man-db
)
for extra in "$@"; do
  case $extra in
    # The compiler, its sanitizer and libFuzzer runtimes, and llvm-symbolizer for their reports.
    clang) packages+=(clang libclang-rt-14-dev llvm) ;;
    # dpkg-shlibdeps for CPack, and the checkers of the package, its desktop entry and metainfo.
    package) packages+=(dpkg-dev file lintian appstream desktop-file-utils) ;;
    *)
      echo "install-deps.sh: unknown group \"$extra\" (known: clang, package)" >&2
      exit 2
      ;;
  esac
done
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
