#!/usr/bin/env bash
# Installs what the build and the tests need, when it is missing (Debian packages).
set -euo pipefail
# The plot is checked with two renderers: ImageMagick's own (its SVG coder in the -extra
# package, its text in the URW fonts) and librsvg's.
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev tmux
          libexpat1-dev imagemagick libmagickcore-6.q16-6-extra gsfonts librsvg2-bin)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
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
fuzzer_links || missing+=(clang libclang-rt-dev)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y --no-install-recommends "${missing[@]}"
fi
