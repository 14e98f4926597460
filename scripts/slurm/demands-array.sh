#!/usr/bin/env bash
#SBATCH --job-name=tav-demands
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
# One task of a job array: runs tav on its slice of a list of work directories and writes each
# run's demand file into a folder.
#
#   sbatch --array=0-9 scripts/slurm/demands-array.sh LIST OUTDIR [tav options ...]
#
# LIST names one work directory per line, optionally followed by a tab and the name of the ground
# motion (record) of the run, which goes to tav as --record-name (empty lines and lines beginning
# with # are skipped). Task k of an array of n tasks takes the directories on the k-th, (k+n)-th,
# (k+2n)-th ... lines, so any number of tasks shares any list evenly. Each run writes
# OUTDIR/NAME.json, NAME being the work directory's folder name, which is also the run's label;
# the options after OUTDIR go to every run (--floors, --storey-heights, --intensity-period, ...),
# with {dir} in them replaced by the run's work directory (--ground-acceleration
# 'X={dir}/ground-x.txt'). TAV names the program (default: tav on the PATH). A run that fails
# leaves its demand file incomplete (a collapse: the result files end early) or missing, and
# tav collect tells which; the task goes on with the next directory and ends with status 1.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: sbatch --array=0-N $0 LIST OUTDIR [tav options ...]" >&2
  exit 2
fi
list=$1 outdir=$2
shift 2
tav=${TAV:-tav}
task=$(( ${SLURM_ARRAY_TASK_ID:-0} - ${SLURM_ARRAY_TASK_MIN:-0} ))
tasks=${SLURM_ARRAY_TASK_COUNT:-1}
mkdir -p "$outdir"
status=0
line=0
while IFS= read -r entry || [ -n "$entry" ]; do
  entry=${entry%$'\r'}
  dir=$(printf '%s' "${entry%%$'\t'*}" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
  [ -z "$dir" ] || [ "${dir#\#}" != "$dir" ] && continue
  if [ $(( line % tasks )) -eq "$task" ]; then
    name=$(basename "$dir")
    options=()
    for option in "$@"; do options+=("${option//\{dir\}/$dir}"); done
    if [ "$entry" != "${entry#*$'\t'}" ]; then options+=(--record-name "${entry#*$'\t'}"); fi
    if ! "$tav" --workdir "$dir" --demands "$outdir/$name.json" --label "$name" \
      "${options[@]}" >/dev/null; then
      echo "tav-demands: the run on $dir failed (task $task)" >&2
      status=1
    fi
  fi
  line=$(( line + 1 ))
done <"$list"
exit "$status"
