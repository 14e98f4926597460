#!/usr/bin/env bash
# tav serve end to end: the README's walk in a real browser (Debian's chromium, driven headless
# by chromedriver through python3-selenium) and a load run of 50 clients against 127.0.0.1.
# Screenshots are kept in build-serve/screenshots for a person to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/install-missing.sh
install_missing chromium chromium-driver python3-selenium
build=build-serve
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_WERROR=ON -DTAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target tav make_workdir
rm -rf "$build/example"
"$build/tools/make_workdir/make_workdir" "$build/example/work" >/dev/null
tav="$PWD/$build/src/driver/tav"
/usr/bin/python3 tests/browser/walk.py "$tav" "$build/example/work" "$build/screenshots"
/usr/bin/python3 tests/browser/load.py "$tav" "$build/example/work" 50 8
