#!/usr/bin/env bash
# Installs what building and running the programs needs, when it is missing,
# builds the three Linux programs (cellora, cellora-gtk where GTK 4 is found,
# cellora-sim) and runs Cellora in this terminal.  The build's output goes to
# build/build.log and is shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
cellora_install "" build
cellora_as_owner ./run.sh "$@"
cellora_check_build build Testing  # ctest's, which this never writes in
mkdir -p build
# A user's build: no tests, and a warning is not an error.  A tree that
# ./test.sh set up keeps its configuration, so that neither script undoes
# the other's.
configure=(-S . -B build -G Ninja)
[ -f build/CMakeCache.txt ] || configure+=(-DCELLORA_TESTS=OFF)
echo "Building cellora, cellora-gtk and cellora-sim in build/ ..." >&2
if ! { cmake "${configure[@]}" &&
       cmake --build build --target programs; } >build/build.log 2>&1; then
    echo "The build failed; the end of its output, all of it in build/build.log:" >&2
    tail -n 25 build/build.log >&2
    exit 1
fi
exec build/shell/cellora "$@"
