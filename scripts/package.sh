#!/usr/bin/env bash
# Makes the Debian package korvane_VERSION_ARCH.deb: installs what is missing, builds for release
# in build-package/ (with Debian's hardening flags), checks the desktop entry and the AppStream
# metainfo, packs with CPack (dpkg-shlibdeps works out the dependencies) and runs lintian, which
# must report no error. The last line printed is the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package

dir=build-package
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# -ffp-contract=off and no fast-math come from CMakeLists.txt, as in every build.
hardening="-fstack-protector-strong -fstack-clash-protection -fcf-protection -D_FORTIFY_SOURCE=2"
hardening+=" -Wformat -Werror=format-security"
# -O2 as Debian builds its packages (GCC 12 at -O3 warns falsely about std::string copies).
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  "${launcher[@]}" \
  -DKORVANE_BUILD_TESTS=OFF -DKORVANE_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$hardening" -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro -Wl,-z,now" > /dev/null
cmake --build "$dir"

desktop-file-validate app/desktop/korvane.desktop
appstreamcli validate --no-net --pedantic app/desktop/org.korvane.korvane.metainfo.xml

rm -f "$dir"/korvane_*.deb
(cd "$dir" && cpack -G DEB > cpack.log) || { cat "$dir/cpack.log" >&2; exit 1; }
deb=$(ls "$dir"/korvane_*.deb)
# Warnings are shown; an error fails the package.
lintian --fail-on error --info "$deb" >&2
echo "$(pwd)/$deb"
