#!/usr/bin/env bash
# Times the demands of a suite (Release build): tav collect over 1,000 demand files; tav collect
# over 10,000 demand files of an intensity study with its profiles, IDA curves and fragility
# functions, on one core; 100
# example-sized runs through GNU parallel on two cores against the sum of the same runs one
# after another on one core; and a run that writes the demands against one that writes only the
# peaks of the same selection, on the example building with 10,001 steps. Work directories go to
# $TAV_BENCH_DIR/demands (default /tmp/tav-bench/demands) and are written once, then reused.
# TAV_BENCH_REPEAT (default 3) sets the repetitions; medians are printed. Arguments choose the
# parts (collect, suite, parallel, demands); all four without any.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/install-missing.sh
install_missing parallel time >/dev/null
build=${TAV_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target tav make_workdir >/dev/null
tav=$(pwd)/$build/src/driver/tav
make_workdir=$(pwd)/$build/tools/make_workdir/make_workdir
dir=${TAV_BENCH_DIR:-/tmp/tav-bench}/demands
repeat=${TAV_BENCH_REPEAT:-3}
options=(--elements 1,37,85 --floors 1,10,19,28,37 --storey-heights 3.5)
mkdir -p "$dir"
cd "$dir"

# Seconds of wall time of a command, to the millisecond.
wall() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 ))" | awk '{printf "%.3f", $1 / 1000}'
}
# Seconds of processor time (user + system) of a command.
cpu() {
  /usr/bin/time -f "%U %S" -o cpu.txt "$@" >/dev/null
  awk '{printf "%.3f", $1 + $2}' cpu.txt
}
parts=${*:-collect suite parallel demands}
wanted() { [[ " $parts " == *" $1 "* ]]; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

for n in $(seq 1 10); do
  [ -d "suite/rec-$n" ] || "$make_workdir" --record "$n" "suite/rec-$n" >/dev/null
done
[ -d long ] || "$make_workdir" --steps 10001 long >/dev/null
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

if wanted collect; then
echo
echo "== tav collect of 1,000 demand files"
mkdir -p files
for n in $(seq 1 10); do
  "$tav" --workdir "suite/rec-$n" --demands "files/rec-$n.json" "${options[@]}" >/dev/null
done
if [ ! -f files/list.txt ]; then
  for i in $(seq 1 1000); do
    n=$(( (i - 1) % 10 + 1 ))
    sed "s/\"label\": \"rec-$n\"/\"label\": \"run-$i\"/" "files/rec-$n.json" >"files/run-$i.json"
    echo "files/run-$i.json" >>files/list.txt
  done
fi
times=""
for _ in $(seq "$repeat"); do
  times+=" $(wall "$tav" collect --list files/list.txt --out table.csv --stats stats.csv)"
done
echo "collect of 1,000 files, $(( $(wc -l <table.csv) - 2 )) rows: median $(echo "$times" | median) s (runs:$times)"
fi

if wanted suite; then
echo
echo "== tav collect of 10,000 demand files with profiles, IDA and fragility, one core"
mkdir -p files suite-files
for n in $(seq 1 10); do
  [ -f "files/rec-$n.json" ] ||
    "$tav" --workdir "suite/rec-$n" --demands "files/rec-$n.json" "${options[@]}" >/dev/null
done
# 1,000 records of ten scales each, from the ten work directories' demand files: the intensity
# is the scale's, and a third of the records collapse (stop early) at their three highest.
if [ ! -f suite-files/list.txt ]; then
  for i in $(seq 1 10000); do
    n=$(( (i - 1) % 10 + 1 )); k=$(( (i - 1) / 10 )); s=$(( k % 10 + 1 )); r=$(( k / 10 ))
    complete=true
    if [ "$s" -ge 8 ] && [ $(( (r + n) % 3 )) -eq 0 ]; then complete=false; fi
    sed -e '/^  "record": /d' -e '/^  "intensity": /d' \
      -e "s/\"complete\": true/\"complete\": $complete/" \
      -e "s/\"label\": \"rec-$n\",/\"label\": \"run-$i\", \"record\": \"rec-$n-$r\", \"intensity\": {\"name\": \"SA(1)\", \"value\": $(( s * 10 ))e-2, \"unit\": \"g\"},/" \
      "files/rec-$n.json" >"suite-files/run-$i.json"
    echo "suite-files/run-$i.json" >>suite-files/list.txt
  done
fi
suite_collect=(taskset -c 0 "$tav" collect --list suite-files/list.txt --out suite.csv
  --profiles profiles.csv --profiles-plot profiles.svg --limit PID=0.004
  --acceptance acceptance.csv --ida ida.csv --ida-plot ida.svg --fragility C:collapse
  --fragility 'DS1:PID>0.003' --fragility-out fragility.csv --fragility-plot fragility.svg)
times=""
for _ in $(seq "$repeat"); do
  times+=" $(cpu bash -c '"$@" || true' bash "${suite_collect[@]}")"
done
echo "collect of 10,000 files, $(( $(wc -l <suite.csv) - 2 )) rows, with every deliverable:" \
  "processor time median $(echo "$times" | median) s (runs:$times)"
fi

if wanted parallel; then
echo
echo "== 100 example-sized runs: GNU parallel on two cores against one core, one after another"
for i in $(seq 0 99); do echo "suite/rec-$(( i % 10 + 1 )) $i"; done >runs.txt
run_one='"$0" --workdir "$1" --demands "out/run-$2.json" --label "run-$2" "${@:3}"'
serial() {
  while read -r work index; do
    taskset -c 0 bash -c "$run_one" "$tav" "$work" "$index" "${options[@]}" >/dev/null
  done <runs.txt
}
spread() {
  parallel -j2 --colsep ' ' "$tav" --workdir {1} --demands out/run-{2}.json --label run-{2} \
    "${options[@]}" '>/dev/null' :::: runs.txt
}
mkdir -p out
ratios=""
for _ in $(seq "$repeat"); do
  one=$(wall serial)
  two=$(wall spread)
  ratio=$(awk -v a="$two" -v b="$one" 'BEGIN {printf "%.2f", a / b}')
  echo "one core, one after another: $one s; parallel -j2: $two s; ratio $ratio"
  ratios+=" $ratio"
done
echo "median ratio $(echo "$ratios" | median)"
fi

if wanted demands; then
echo
echo "== the demands against the peaks of the same selection, 10,001 steps, one core, ten runs"
peaks=""
demands=""
# Ten runs per measure, so that the clock's ticks of 10 ms do not decide the figure.
ten=(bash -c 'for _ in $(seq 10); do taskset -c 0 "$0" "$@" >/dev/null || exit 1; done' "$tav")
for _ in $(seq "$repeat"); do
  peaks+=" $(cpu "${ten[@]}" --workdir long --elements 1,37,85 --nodes 10,19,28,37 \
    --peaks long-peaks.txt)"
  demands+=" $(cpu "${ten[@]}" --workdir long --elements 1,37,85 --nodes 10,19,28,37 \
    --demands long-demands.json --floors 1,10,19,28,37 --storey-heights 3.5)"
done
p=$(echo "$peaks" | median)
d=$(echo "$demands" | median)
echo "processor time: peaks only $p s (runs:$peaks), demands $d s (runs:$demands);" \
  "ratio $(awk -v a="$d" -v b="$p" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
