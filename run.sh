#!/usr/bin/env bash
# Installs what is missing, builds Cellora and the scripted handset and runs
# Cellora in this terminal.  The build's output goes to build/build.log and
# is shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
cellora_install "" build
cellora_as_owner ./run.sh "$@"
cellora_check_build build
mkdir -p build
# The tests need more than is installed here; a tree that ./test.sh set up
# keeps them, so that neither script undoes the other's configuration.
configure=(-S . -B build -G Ninja)
[ -f build/CMakeCache.txt ] || configure+=(-DCELLORA_TESTS=OFF)
echo "Building cellora and cellora-sim in build/ ..." >&2
if ! { cmake "${configure[@]}" &&
       cmake --build build --target cellora cellora-sim; } >build/build.log 2>&1; then
    echo "The build failed; the end of its output, all of it in build/build.log:" >&2
    tail -n 25 build/build.log >&2
    exit 1
fi
exec build/shell/cellora "$@"
