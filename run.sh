#!/usr/bin/env bash
# Installs what is missing, builds Cellora and runs it in this terminal.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
cellora_install
cmake -S . -B build -G Ninja -DCELLORA_TESTS=OFF >/dev/null
cmake --build build --target cellora >/dev/null
exec build/shell/cellora "$@"
