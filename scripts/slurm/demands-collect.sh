#!/usr/bin/env bash
#SBATCH --job-name=tav-collect
#SBATCH --ntasks=1
# The job that runs when the array has ended: merges the demand files of every work directory of
# the list into one table, its statistics and the list of failed runs.
#
#   sbatch --dependency=afterany:ARRAYJOB scripts/slurm/demands-collect.sh LIST OUTDIR TABLE.csv \
#     STATS.csv FAILED.csv [tav collect options ...]
#
# The options after FAILED.csv go to tav collect (--profiles, --limit, --ida, ...).
# The demand files expected are OUTDIR/NAME.json for every work directory of LIST, so a run that
# wrote nothing is listed in FAILED.csv as missing. The exit status is tav collect's: 1 when any
# run failed.
set -euo pipefail
if [ $# -lt 5 ]; then
  echo "usage: sbatch --dependency=afterany:JOB $0 LIST OUTDIR TABLE.csv STATS.csv FAILED.csv" \
    "[tav collect options ...]" >&2
  exit 2
fi
list=$1 outdir=$2 table=$3 stats=$4 failed=$5
shift 5
tav=${TAV:-tav}
expected="$outdir/expected.txt"
: >"$expected"
while IFS= read -r entry || [ -n "$entry" ]; do
  entry=${entry%$'\r'}
  dir=$(printf '%s' "${entry%%$'\t'*}" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
  [ -z "$dir" ] || [ "${dir#\#}" != "$dir" ] && continue
  printf '%s\n' "$outdir/$(basename "$dir").json" >>"$expected"
done <"$list"
exec "$tav" collect --list "$expected" --out "$table" --stats "$stats" --failed "$failed" "$@"
