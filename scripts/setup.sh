#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing (Debian packages).
set -euo pipefail
source "$(dirname "$0")/install-missing.sh"
# The pictures are checked with two renderers: ImageMagick's own (its SVG coder in the -extra
# package, its text in the URW fonts) and librsvg's; python3 checks the golden outputs' values.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux
          libexpat1-dev parallel clang-format imagemagick libmagickcore-6.q16-6-extra gsfonts
          librsvg2-bin python3
          libboost-dev nlohmann-json3-dev)
# tav serve: Boost.Beast for HTTP, nlohmann-json for the page's data (both header-only).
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
# The page's chart library comes from the npm registry as web/package-lock.json pins it, and is
# embedded into the program at build time; npm itself from Debian when the machine has none.
command -v npm >/dev/null || install_missing npm
web="$(cd "$(dirname "$0")/../web" && pwd)"
if ! cmp -s "$web/package-lock.json" "$web/node_modules/.tav-installed-lock"; then
  (cd "$web" && npm ci --no-audit --no-fund --ignore-scripts)
  cp "$web/package-lock.json" "$web/node_modules/.tav-installed-lock"
fi
