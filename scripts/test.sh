#!/usr/bin/env bash
# Builds from scratch and runs the whole test suite twice: a normal build with warnings as
# errors, then an AddressSanitizer + UndefinedBehaviorSanitizer build; then a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)

run_suite() {
  local dir=$1; shift
  rm -rf "$dir"
  cmake -S . -B "$dir" -G Ninja -DTAV_WERROR=ON "$@"
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
}

run_suite build-ci -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build-ci-sanitize -DCMAKE_BUILD_TYPE=Debug -DTAV_SANITIZE=ON

# A short fuzz run of every target (about a minute): any crash, leak or sanitizer report fails.
bash scripts/fuzz.sh 20
