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
    -DCELLORA_TESTS=OFF -DCELLORA_STATIC=OFF -DCELLORA_DEBIAN_FILES=ON \
    -DCMAKE_C_FLAGS="$(flags CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(flags CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j "${CELLORA_JOBS:-$(nproc)}"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/package/cellora_*.deb)
# Lintian leaves files of its own in /tmp whatever TMPDIR says, so it gets
# a /tmp of its own that goes away with it (in a user namespace when not
# root), where the system allows one.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(--user --map-root-user)
private_tmp=(unshare "${as_root[@]}" --mount --propagation private -- \
             sh -c 'mount -t tmpfs tmpfs /tmp && exec "$@"' sh)
"${private_tmp[@]}" true 2>/dev/null || private_tmp=()
"${private_tmp[@]}" lintian --fail-on error,warning --display-info --allow-root "$deb" >&2
echo "$deb"
