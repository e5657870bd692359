#!/usr/bin/env bash
# Installs the Debian packages that building and testing Korvane need, when any is missing.
# With the argument "clang", also those of the clang builds: the sanitizer build (preset
# "sanitize") and the fuzz targets (scripts/fuzz.sh).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  qt6-base-dev qt6-qpa-plugins fonts-ipafont-gothic clang-format nlohmann-json3-dev libicu-dev
  xvfb xauth
)
for extra in "$@"; do
  case $extra in
    # The compiler, its sanitizer and libFuzzer runtimes, and llvm-symbolizer for their reports.
    clang) packages+=(clang libclang-rt-14-dev llvm) ;;
    *)
      echo "install-deps.sh: unknown group \"$extra\" (known: clang)" >&2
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
