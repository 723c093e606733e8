#!/usr/bin/env bash
# Installs what is missing, builds what changed (everything, the first time:
# the Linux programs, the scripted handset, the Windows build) and runs every
# test, then says why any test was skipped.  Arguments go to ctest:
#   ./test.sh -L phosh       the phone shell's test alone
#   ./test.sh -LE package    every test but the package test
set -euo pipefail
cd "$(dirname "$0")"
. scripts/setup.sh
cellora_install test build
cellora_as_owner ./test.sh "$@"
cellora_check_build build
jobs=${CELLORA_JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCELLORA_TESTS=ON -DCELLORA_WERROR=ON
cmake --build build -j "$jobs"
# As root in root's tree, two tests each make a minimal Debian root in the
# build tree the first time, and keep it.
if [ "$(id -u)" -eq 0 ] && [ "$(stat -c %u .)" -eq 0 ] && command -v debootstrap >/dev/null &&
   { [ ! -f build/package-test/root/.cellora-root-done ] || [ ! -f build/phosh-root/.cellora-root-done ]; }; then
    echo "The package test and the phone shell's test each make a minimal Debian root in build/ this" \
         "time, fetched from the Debian mirror (some 1.5 GB on disk in all, kept for the next runs)." >&2
fi
cellora_test_env build
cellora_ctest build -j "$jobs" "$@"
