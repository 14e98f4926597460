#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer + UBSan) and runs each of them for a
# bounded time; fails on any crash, leak, sanitizer report or timeout.
#   scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]      (default 20 seconds, all targets)
# The corpora grow in build-fuzz/fuzz-run/corpus between runs; a failing input is kept in
# build-fuzz/fuzz-run/artifacts and replays with: build-fuzz/fuzz/TARGET FILE
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
seconds=${1:-20}
shift $(($# > 0 ? 1 : 0))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_model_reader fuzz_number_texts fuzz_batch_run fuzz_json_reader
  fuzz_demand_file fuzz_collect_command fuzz_spectra_options fuzz_serve_request)
build=build-fuzz
run=$build/fuzz-run
cxx=$(command -v clang++ || ls /usr/bin/clang++-[0-9]* | sort -V | tail -n 1)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DTAV_BUILD_TESTS=OFF -DTAV_FUZZ=ON -DCMAKE_PROJECT_tav_INCLUDE="$PWD/fuzz/fuzzing.cmake" >/dev/null
cmake --build "$build" -j2 --target "${targets[@]}" fuzz_seeds make_workdir

# Seeds: the test fixtures and a small example work directory (12 nodes, 2 steps).
rm -rf "$run/example" "$run/seeds"
"$build/tools/make_workdir/make_workdir" --floors 2 --bays-x 1 --bays-y 1 --steps 2 \
  "$run/example" >/dev/null
"$build/fuzz/fuzz_seeds" "$run/seeds" "$run/example"
mkdir -p "$run/artifacts"

# Each target with its seed folder and options; the reader and the batch run share a
# dictionary of the model description's tokens.
options_for() {
  case $1 in
    fuzz_model_reader) echo "model -dict=fuzz/comdin.dict" ;;
    fuzz_number_texts) echo "numbers" ;;
    fuzz_batch_run) echo "batch -dict=fuzz/comdin.dict -max_len=16384" ;;
    fuzz_json_reader | fuzz_demand_file) echo "demands -dict=fuzz/json.dict" ;;
    fuzz_collect_command) echo "collect" ;;
    fuzz_spectra_options) echo "spectra" ;;
    fuzz_serve_request) echo "serve -max_len=4096" ;;
  esac
}

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
failed=0
for target in "${targets[@]}"; do
  read -r seeds options <<<"$(options_for "$target")"
  corpus=$run/corpus/$target
  log=$run/$target.log
  mkdir -p "$corpus"
  echo "== $target: ${seconds}s"
  # Each input must finish within 10 s; the whole run is stopped well after its time is up.
  # shellcheck disable=SC2086
  if timeout $((seconds * 2 + 120)) "$build/fuzz/$target" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$run/artifacts/$target-" $options "$corpus" "$run/seeds/$seeds" \
      >"$log" 2>&1 &&
    ! grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    grep -E '^stat::number_of_executed_units' "$log" | sed 's/^stat::number_of_executed_units:/   executions:/'
  else
    tail -n 40 "$log"
    echo "fuzz: $target failed; see $log"
    failed=1
  fi
done
exit $failed
