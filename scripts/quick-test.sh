#!/usr/bin/env bash
# The daily loop: rebuilds only what changed in build/ (configured once, Release, warnings as
# errors) and runs the test binary, all tests or those of a GoogleTest filter.
# Usage: scripts/quick-test.sh ['Suite.*:Other*']. scripts/test.sh rebuilds everything for CI.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_WERROR=ON "${launcher[@]}"
fi
cmake --build build --target tav_tests
build/tav_tests --gtest_brief=1 --gtest_filter="${1:-*}"
