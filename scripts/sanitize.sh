#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer in a
# tree of its own (build-sanitize, or $SANITIZE_BUILD_DIR) and runs the whole
# test suite there.  Any report from either sanitizer ends the test that
# raised it with a failure.  Nothing is left out: the Wine checks run too,
# their Linux side sanitized (the Windows build they compare with is not,
# mingw-w64 has no sanitizers).  Arguments go to ctest (-E wine skips those).
#
# Run it as root on a fresh machine (or with sudo) once, so that what the
# tests need is installed; later runs need no root.  Run as root in someone
# else's tree, it builds and tests as the tree's owner.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/setup.sh
build=${SANITIZE_BUILD_DIR:-build-sanitize}
cellora_install test "$build"
cellora_as_owner scripts/sanitize.sh "$@"
cellora_check_build "$build"
jobs=${SANITIZE_JOBS:-$(nproc)}

cmake -S . -B "$build" -G Ninja -DCELLORA_TESTS=ON -DCELLORA_SANITIZE=ON
cmake --build "$build" -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cellora_test_env "$build"
cellora_ctest "$build" -j "$jobs" "$@"
