#!/usr/bin/env bash
# Installs what is missing, builds everything from nothing (the Linux
# program, the scripted handset, the Windows build) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
cellora_install test build
cellora_as_owner ./test.sh "$@"
cellora_check_build build
jobs=${CELLORA_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCELLORA_TESTS=ON -DCELLORA_WERROR=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"
