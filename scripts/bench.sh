#!/usr/bin/env bash
# Builds tav and the benchmarks (Release), times the number formatting kernels, then runs the
# whole-run benchmark twice, reading the result files in blocks and through mapped windows: tav
# batch runs against the benchmark's own baseline on a work directory of about 2 GB of results.
# The work directories go to $TAV_BENCH_DIR (default /tmp/tav-bench) and are written once, then
# reused. Extra arguments go to whole_run (see whole_run --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${TAV_BENCH_BUILD:-build-bench}
export TAV_BENCH_DIR=${TAV_BENCH_DIR:-/tmp/tav-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_BUILD_TESTS=OFF \
  -DTAV_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j2 --target tav make_workdir format_kernels whole_run terminal_dialogs spectra_speed
echo
echo "== Formatting kernels: one value per iteration"
"$build/bench/format_kernels" --benchmark_min_time=0.5
# Both ways of reading the result files, each against its own baseline runs.
for read in blocks mapped; do
  echo
  echo "== Whole run, tav --read $read"
  "$build/bench/whole_run" --repeat "${TAV_BENCH_REPEAT:-3}" --read "$read" "$@"
done
echo
echo "== Response spectra: whole spectra per second, one thread and two"
"$build/bench/spectra_speed"
echo
echo "== The terminal's dialogs: a selection dialog of 100,000 entries per list, the monitor's cost"
"$build/bench/terminal_dialogs" "$TAV_BENCH_DIR/terminal"
