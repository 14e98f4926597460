#!/usr/bin/env bash
# Builds tav, writes the bundled example work directory, then its report, peak values, table of
# values and plot in one run, its storey drifts and demands, and describes the work directory.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B out -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_BUILD_TESTS=OFF >/dev/null
cmake --build out -j2 --target tav make_workdir
./out/tools/make_workdir/make_workdir example/work
./out/src/driver/tav info --workdir example/work
echo
./out/src/driver/tav --workdir example/work --report example/frame.rez \
  --nodes 10,13,45 --elements 1,37,60 --start 4.0 --end 6.0 \
  --peaks example/frame-peaks.txt --csv example/frame.csv --plot example/frame.svg
./out/src/driver/tav --workdir example/work --elements 1,37,85 --floors 1,10,19,28,37 \
  --storey-heights 3.5 --drift example/frame-drift.txt --drift-limit 0.005 \
  --demands example/frame-demands.json >/dev/null
./out/src/driver/tav --workdir example/work --nodes 10,28,45 \
  --spectra example/frame-spectra.csv --spectra-plot example/frame-spectra.svg \
  --broaden 0.15 >/dev/null
echo
echo "Report: $(pwd)/example/frame.rez"
head -n 40 example/frame.rez | tr -d '\r'
echo
echo "Peak values: $(pwd)/example/frame-peaks.txt"
head -n 8 example/frame-peaks.txt | tr -d '\r'
echo
echo "Values: $(pwd)/example/frame.csv"
head -n 4 example/frame.csv | tr -d '\r'
echo
echo "Plot: $(pwd)/example/frame.svg"
echo
echo "Storey drifts: $(pwd)/example/frame-drift.txt"
head -n 6 example/frame-drift.txt | tr -d '\r'
echo
echo "Demands: $(pwd)/example/frame-demands.json"
echo
echo "Response spectra: $(pwd)/example/frame-spectra.csv"
head -n 4 example/frame-spectra.csv | tr -d '\r'
echo "Spectra plot: $(pwd)/example/frame-spectra.svg"
