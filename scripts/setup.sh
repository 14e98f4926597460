#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing (Debian packages).
set -euo pipefail
source "$(dirname "$0")/install-missing.sh"
# The plot is checked with two renderers: ImageMagick's own (its SVG coder in the -extra
# package, its text in the URW fonts) and librsvg's.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux
          libexpat1-dev parallel clang-format imagemagick libmagickcore-6.q16-6-extra gsfonts librsvg2-bin)
# The fuzz targets need clang and its libFuzzer runtime; installed only when no clang on the
# machine can link a fuzz target.
fuzzer_links() {
  local cxx dir
  cxx=$(command -v clang++ || ls /usr/bin/clang++-[0-9]* 2>/dev/null | sort -V | tail -n 1) || return 1
  [ -n "$cxx" ] || return 1
  dir=$(mktemp -d)
  echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' >"$dir/f.cc"
  "$cxx" -fsanitize=fuzzer,address "$dir/f.cc" -o "$dir/f" >/dev/null 2>&1 || { rm -rf "$dir"; return 1; }
  rm -rf "$dir"
}
fuzzer_links || packages+=(clang libclang-rt-dev)
install_missing "${packages[@]}"
