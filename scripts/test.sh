#!/usr/bin/env bash
# Checks the sources' format, builds from scratch and runs the whole test suite twice: a normal
# build with warnings as errors, then an AddressSanitizer + UndefinedBehaviorSanitizer build; then the step loop's tests
# under ThreadSanitizer, and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Every C++ source as the project's .clang-format makes it.
bash scripts/format-check.sh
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

# The threads of the step loop under ThreadSanitizer: only the loop's tests, which run its
# ordered pipeline on several threads, and are short.
rm -rf build-ci-thread
cmake -S . -B build-ci-thread -G Ninja -DTAV_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
  -DTAV_SANITIZE_THREAD=ON
cmake --build build-ci-thread -j"$jobs" --target tav_tests
TSAN_OPTIONS=halt_on_error=1 build-ci-thread/tav_tests --gtest_filter='StepLoop*'

# A short fuzz run of every target (about a minute): any crash, leak or sanitizer report fails.
bash scripts/fuzz.sh 20
