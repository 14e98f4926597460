#!/usr/bin/env bash
# Runs the demands of the README's suite (11 records x 8 scales of the nonlinear example, 88 work
# directories, some collapsing) on a one-node Slurm cluster started on this machine (the job array
# and the dependent collect job of scripts/slurm/), and checks that the table, the statistics,
# the profiles, the acceptance table, the IDA curves and the fragility functions (CSV files and
# pictures) equal, byte for byte, the ones made on this machine with GNU parallel. Installs Debian's
# slurm-wlm, munge and parallel when missing; stops every daemon it started on every way out.
# Needs root (the daemons run as on a cluster's nodes).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

step="start"
fail() {
  echo "check-slurm: step '$step' failed: $*" >&2
  exit 1
}
trap 'status=$?; [ $status -eq 0 ] || echo "check-slurm: step '"'"'$step'"'"' failed (status $status)" >&2' ERR

step="install slurm-wlm, munge and parallel"
[ "$(id -u)" -eq 0 ] || fail "the Slurm daemons of this check run as root; run it as root"
source scripts/install-missing.sh
install_missing slurm-wlm munge parallel >/dev/null

step="build tav and make_workdir"
cmake -S . -B build-slurm -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAV_BUILD_TESTS=OFF >/dev/null
cmake --build build-slurm -j"$(nproc)" --target tav make_workdir >/dev/null
tav=$root/build-slurm/src/driver/tav
make_workdir=$root/build-slurm/tools/make_workdir/make_workdir

T=$(mktemp -d /tmp/tav-slurm.XXXXXX)
chmod 755 "$T"
started_munged=""
stop_daemons() {
  local name pidfile pid
  for name in slurmctld slurmd; do
    pidfile=$T/$name.pid
    [ -f "$pidfile" ] || continue
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  if [ -n "$started_munged" ]; then
    kill "$started_munged" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$started_munged" 2>/dev/null || break; sleep 0.1; done
  fi
  rm -rf "$T"
}
trap stop_daemons EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step="write the README's suite: 11 records x 8 scales of the nonlinear building"
mkdir -p "$T/suite"
for n in $(seq -w 1 11); do
  for s in 0.5 1 2 3 4 5 6 8; do
    printf '%s\t%s\t%s\n' "$n" "$s" "$T/suite/rec-$n-s$s"
    printf '%s\trec-%s\n' "$T/suite/rec-$n-s$s" "$n" >>"$T/suite.txt"
  done
done | parallel -j"$(nproc)" --colsep '\t' --halt now,fail=1 \
  "$make_workdir" --record {1} --scale {2} --yield-drift 0.005 {3} ">/dev/null"
options=(--intensity-period 0.4 --ground-acceleration 'X={dir}/ground-x.txt'
  --ground-acceleration 'Y={dir}/ground-y.txt' --floors 1,10,19,28,37 --storey-heights 3.5
  --elements 1,37,85)
collect=(--profiles profiles.csv --profiles-plot profiles.svg --limit PID=0.02
  --acceptance acceptance.csv --ida ida.csv --ida-plot ida.svg --fragility 'DS1:PID>0.01'
  --fragility 'DS2:PID>0.03' --fragility collapse:collapse --fragility-out fragility.csv
  --fragility-plot fragility.svg)
outputs=(demands.csv stats.csv profiles.csv profiles.svg acceptance.csv ida.csv ida.svg
  fragility.csv fragility.svg)

step="run the suite with GNU parallel on this machine"
mkdir -p "$T/local"
# A collapsed run exits with status 1 after writing its demand file; every run must write one.
local_options=()
for option in "${options[@]}"; do local_options+=("${option//'{dir}'/'{1}'}"); done
parallel -j"$(nproc)" --colsep '\t' "$tav" --workdir {1} --demands "$T/local/{1/}.json" \
  --label {1/} --record-name {2} "${local_options[@]}" ">/dev/null 2>&1" \
  :::: "$T/suite.txt" || true
[ "$(ls "$T"/local/*.json | wc -l)" -eq 88 ] || fail "the local runs wrote $(ls "$T"/local/*.json | wc -l) demand files, not 88"
(cd "$T/local" && "$tav" collect ./*.json --out demands.csv --stats stats.csv "${collect[@]}" \
  >/dev/null) || fail "tav collect of the local runs failed"

step="start munged"
if munge -n 2>/dev/null | unmunge >/dev/null 2>&1; then
  echo "check-slurm: using the munged that already runs"
else
  [ -f /etc/munge/munge.key ] || mungekey --create 2>/dev/null ||
    dd if=/dev/urandom of=/etc/munge/munge.key bs=1024 count=1 2>/dev/null
  chown munge:munge /etc/munge/munge.key && chmod 400 /etc/munge/munge.key
  mkdir -p /run/munge /var/log/munge /var/lib/munge
  chown munge:munge /run/munge /var/log/munge /var/lib/munge
  su -s /bin/sh munge -c /usr/sbin/munged ||
    fail "munged did not start; its log: $(tail -n 5 /var/log/munge/munged.log 2>/dev/null)"
  started_munged=$(cat /run/munge/munged.pid 2>/dev/null || true)
  for _ in $(seq 50); do munge -n 2>/dev/null | unmunge >/dev/null 2>&1 && break; sleep 0.1; done
  munge -n | unmunge >/dev/null ||
    fail "munged does not answer on /run/munge (munge -n | unmunge fails)"
fi

step="write slurm.conf"
host=$(hostname -s)
mkdir -p "$T/slurmd" "$T/state"
cat >"$T/slurm.conf" <<CONF
ClusterName=local
SlurmctldHost=$host
AuthType=auth/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SlurmUser=root
ReturnToService=2
SlurmctldPidFile=$T/slurmctld.pid
SlurmdPidFile=$T/slurmd.pid
SlurmdSpoolDir=$T/slurmd
StateSaveLocation=$T/state
SlurmctldLogFile=$T/slurmctld.log
SlurmdLogFile=$T/slurmd.log
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$T/slurm.conf

step="start slurmctld"
slurmctld || fail "slurmctld did not start; its log: $(tail -n 5 "$T/slurmctld.log" 2>/dev/null)"
for _ in $(seq 100); do scontrol ping 2>/dev/null | grep -q UP && break; sleep 0.1; done
scontrol ping 2>/dev/null | grep -q UP ||
  fail "slurmctld does not answer (scontrol ping); its log: $(tail -n 5 "$T/slurmctld.log" 2>/dev/null)"

step="start slurmd"
slurmd || fail "slurmd did not start; its log: $(tail -n 5 "$T/slurmd.log" 2>/dev/null)"
for _ in $(seq 300); do
  sinfo -h -o %t 2>/dev/null | grep -Eq '^(idle|mix|alloc)' && break
  sleep 0.1
done
sinfo -h -o %t | grep -Eq '^(idle|mix|alloc)' ||
  fail "the node is not idle after 30 s (sinfo: $(sinfo -h -o '%t %E' 2>&1)); slurmd log: $(tail -n 5 "$T/slurmd.log" 2>/dev/null)"

step="submit the job array and the dependent collect job"
export TAV=$tav
mkdir -p "$T/cluster"
ids=$(cd "$T/cluster" && bash "$root/scripts/slurm/submit.sh" "$T/suite.txt" "$T/cluster" 4 \
  "${options[@]}" -- "${collect[@]}")
echo "check-slurm: $ids"

step="wait for the jobs"
for _ in $(seq 600); do
  [ -z "$(squeue -h 2>/dev/null)" ] && break
  sleep 0.5
done
[ -z "$(squeue -h)" ] || fail "jobs still queued after 300 s: $(squeue -h 2>&1 | head -n 5)"

step="compare the cluster's outputs with the local ones"
[ -f "$T/cluster/demands.csv" ] ||
  fail "the collect job wrote no table; its output: $(cat "$T"/cluster/slurm-collect-*.out 2>/dev/null)"
for output in "${outputs[@]}"; do
  cmp "$T/local/$output" "$T/cluster/$output" ||
    fail "$output differs: $(diff "$T/local/$output" "$T/cluster/$output" | head -n 5)"
done
[ "$(tail -n +2 "$T/cluster/failed.csv" | wc -l)" -eq 0 ] ||
  fail "runs failed on the cluster: $(cat "$T/cluster/failed.csv")"
# The runs without a row are the collapsed ones, which the IDA table marks.
collapsed=$(grep -c '^run,.*,yes'$'\r''$' "$T/cluster/ida.csv" || true)
rows=$(( $(wc -l <"$T/cluster/demands.csv") - 2 ))
[ "$collapsed" -gt 0 ] || fail "no run of the suite collapsed"
[ $(( rows + collapsed )) -eq 88 ] ||
  fail "the table holds $rows runs and the IDA $collapsed collapses, not 88 runs in all"
step="stop the daemons"
echo "check-slurm: the cluster's ${outputs[*]} of 88 runs equal the local ones byte for byte"
