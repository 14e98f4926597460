#!/usr/bin/env bash
# Runs the demands of a suite of 20 work directories on a one-node Slurm cluster started on this
# machine (the job array and the dependent collect job of scripts/slurm/), and checks that the
# table equals, byte for byte, the one made on this machine with GNU parallel. Installs Debian's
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

step="write 20 work directories with distinct records"
mkdir -p "$T/suite"
for n in $(seq 1 20); do
  dir=$(printf '%s/suite/rec-%02d' "$T" "$n")
  "$make_workdir" --record "$n" --scale "0.$(( 5 + n % 5 ))" --steps 801 "$dir" >/dev/null
  echo "$dir" >>"$T/suite.txt"
done
options=(--floors 1,10,19,28,37 --storey-heights 3.5 --elements 1,37,85 --nodes 37)

step="run the suite with GNU parallel on this machine"
mkdir -p "$T/local"
parallel -j"$(nproc)" --halt now,fail=1 \
  "$tav" --workdir {} --demands "$T/local/{/}.json" --label {/} "${options[@]}" ">/dev/null" \
  :::: "$T/suite.txt"
"$tav" collect "$T"/local/*.json --out "$T/local-table.csv" >/dev/null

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
ids=$(bash scripts/slurm/submit.sh "$T/suite.txt" "$T/cluster" 4 "${options[@]}")
echo "check-slurm: $ids"

step="wait for the jobs"
for _ in $(seq 600); do
  [ -z "$(squeue -h 2>/dev/null)" ] && break
  sleep 0.5
done
[ -z "$(squeue -h)" ] || fail "jobs still queued after 300 s: $(squeue -h 2>&1 | head -n 5)"

step="compare the cluster's table with the local one"
[ -f "$T/cluster/demands.csv" ] ||
  fail "the collect job wrote no table; its output: $(cat "$T"/cluster/slurm-collect-*.out 2>/dev/null)"
cmp "$T/local-table.csv" "$T/cluster/demands.csv" ||
  fail "the tables differ: $(diff "$T/local-table.csv" "$T/cluster/demands.csv" | head -n 5)"
[ "$(tail -n +2 "$T/cluster/failed.csv" | wc -l)" -eq 0 ] ||
  fail "runs failed on the cluster: $(cat "$T/cluster/failed.csv")"
rows=$(( $(wc -l <"$T/cluster/demands.csv") - 2 ))
[ "$rows" -eq 20 ] || fail "the table has $rows rows, not 20"
step="stop the daemons"
echo "check-slurm: the cluster's table of 20 runs equals the local one byte for byte"
