#!/usr/bin/env bash
# Builds the Debian package, cellora_VERSION_ARCH.deb, and checks it with
# lintian: the programs linked dynamically, built with Debian's hardening
# flags and stripped, their dependencies worked out by dpkg-shlibdeps.
#   scripts/package.sh [BUILD_DIR]      (default build-package)
# Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
build=${1:-build-package}
cellora_install package "$build"
cellora_as_owner scripts/package.sh "$@"
cellora_check_build "$build"

# Debian's flags for a package build, with every hardening feature; the
# preprocessor's (_FORTIFY_SOURCE) go with the compilers', as debhelper does.
flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cppflags=$(flags CPPFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
    -DCELLORA_TESTS=OFF -DCELLORA_STATIC=OFF \
    -DCMAKE_C_FLAGS="$(flags CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j "${CELLORA_JOBS:-$(nproc)}"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/package/cellora_*.deb)
lintian --fail-on error,warning --display-info --allow-root "$deb" >&2
echo "$deb"
