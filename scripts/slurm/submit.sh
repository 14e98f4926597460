#!/usr/bin/env bash
# Submits the demands of a suite to Slurm: the job array over the work directories of LIST and
# the collect job that waits for it. Prints the two job ids.
#
#   scripts/slurm/submit.sh LIST OUTDIR TASKS [tav options ...] [-- tav collect options ...]
#
# TASKS is the number of array tasks (each takes every TASKS-th directory of the list). A line
# of LIST may give the run's record after a tab (see demands-array.sh). The list's folder names
# are made absolute (relative ones from the current folder) into
# OUTDIR/list.txt, which the jobs read, so a node finds them whatever folder it starts in. The
# table, statistics and failed runs go to OUTDIR/demands.csv, OUTDIR/stats.csv and
# OUTDIR/failed.csv, the jobs' output to OUTDIR/slurm-*.out; the options after -- go to the
# collect job's tav collect (relative paths from the folder submit.sh is started in). Further
# sbatch options (partition, account, time limit) can be given in SBATCH_* variables, which
# sbatch reads itself.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 LIST OUTDIR TASKS [tav options ...] [-- tav collect options ...]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
list=$(realpath "$1") outdir=$(realpath -m "$2") tasks=$3
shift 3
runs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  runs+=("$1")
  shift
done
[ $# -eq 0 ] || shift
mkdir -p "$outdir"
# Blank and comment lines stay as they are; the jobs skip them.
absolute="$outdir/list.txt"
: >"$absolute"
while IFS= read -r entry || [ -n "$entry" ]; do
  entry=${entry%$'\r'}
  record=""
  [ "$entry" = "${entry#*$'\t'}" ] || record=$'\t'${entry#*$'\t'}
  trimmed=$(printf '%s' "${entry%%$'\t'*}" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
  case $trimmed in
    '' | '#'*) printf '%s\n' "$entry" ;;
    /*) printf '%s\n' "$trimmed$record" ;;
    *) printf '%s\n' "$PWD/$trimmed$record" ;;
  esac >>"$absolute"
done <"$list"
list=$absolute
array=$(sbatch --parsable --array="0-$(( tasks - 1 ))" --output="$outdir/slurm-%A_%a.out" \
  "$here/demands-array.sh" "$list" "$outdir" "${runs[@]}")
array=${array%%;*}
collect=$(sbatch --parsable --dependency="afterany:$array" --output="$outdir/slurm-collect-%j.out" \
  "$here/demands-collect.sh" "$list" "$outdir" "$outdir/demands.csv" "$outdir/stats.csv" \
  "$outdir/failed.csv" "$@")
collect=${collect%%;*}
echo "array job $array, collect job $collect"
