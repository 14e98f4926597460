#!/usr/bin/env bash
# Times tav serve's data requests (bench/serve_speed.py) on the example written with 20,001
# steps and on the 2 GB benchmark directory, then runs 50 clients at once (tests/browser/load.py)
# on the long example. Release build in build-bench; the work directories go to $TAV_BENCH_DIR
# (default /tmp/tav-bench, the 2 GB one in work/ as scripts/bench.sh writes it) and are reused.
# As root, --cold also times the large directory's histories after dropping the page cache.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TAV_BENCH_BUILD:-build-bench}
dir=${TAV_BENCH_DIR:-/tmp/tav-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_BUILD_TESTS=OFF \
  -DTAV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tav make_workdir
make_workdir="$build/tools/make_workdir/make_workdir"
mkdir -p "$dir"
[ -f "$dir/serve-long/comdin.dat" ] || "$make_workdir" --steps 20001 "$dir/serve-long" >/dev/null
[ -f "$dir/work/comdin.dat" ] || "$make_workdir" --target-bytes 2G "$dir/work" >/dev/null
echo "== One request at a time, files in the page cache"
/usr/bin/python3 bench/serve_speed.py "$build/src/driver/tav" "$dir/serve-long" "$dir/work" "$@"
echo
echo "== 50 clients at once, 16 requests each, on the example with 20,001 steps"
/usr/bin/python3 tests/browser/load.py "$build/src/driver/tav" "$dir/serve-long" 50 8
