#!/usr/bin/env bash
# What the bulletin costs beside NEWFILES: the big BBS of run.sh (a million file records)
# listed a day after its baseline, with a state that has forgotten one file in NEW_EVERY
# (default 10: 100,000 new files, 100 times the bulletin's cap). Each round runs, in an
# order that turns from round to round, the run with the state alone, with --new, and with
# --bulletin. Prints the median wall and CPU times, the median of each round's cost of
# NEWFILES and of the bulletin over the state alone, and the peak memory.
#   bench/bulletin.sh [build folder] [areas] [files per area]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
areas=${2:-500}
files=${3:-2000}
runs=${RUNS:-7}
every=${NEW_EVERY:-10}
data=${BENCH_DIR:-/tmp/veldrin-bench}/bbs-$areas-$files

source bench/common.sh
build_targets "$build" veldrin make_big_bbs measure
make_bbs "$data" "$areas" "$files"
veldrin="$build/lister/veldrin"
measure="$build/bench/measure"
cfg="$data/LISTER.CFG"
state="$data/BULLETIN-STATE.TXT"

# The baseline, then every NEW_EVERY-th file forgotten: its area is known, so the file is
# new the next day, and stays new (first seen then) in every run after it. With RISING=1
# those files are instead first seen a second apart, in the listing's order, from
# 2026-11-30: each is newer than all before it, which the bulletin's choice of the newest
# finds hardest.
rm -f "$state"
export SOURCE_DATE_EPOCH=1796083200
"$veldrin" "$cfg" "--state=$state" >/dev/null
awk -v every="$every" -v rising="${RISING:-0}" '
  /^-\t/ && ++i % every == 0 {
    if (!rising) next
    sub(/^-/, strftime("%Y-%m-%dT%H:%M:%SZ", 1795996800 + i / every, 1))
  }
  /^-\t/ || /^[0-9]/ { ++n }
  /^end / { print "end " n; next }
  { print }' "$state" >"$state.thinned"
mv "$state.thinned" "$state"
export SOURCE_DATE_EPOCH=1796169600
"$veldrin" "$cfg" "--state=$state" >/dev/null

variants=(plain new bulletin)
declare -A args=([plain]="" [new]="--new=$data/B-NEWFILES.TXT" [bulletin]="--bulletin=$data/B-BULLETIN.ANS")
declare -A wall=() cpu=() peak=()
declare -a new_wall bulletin_wall new_cpu bulletin_cpu
counts=$(mktemp)
trap 'rm -f "$counts"' EXIT
minus() { awk -v a="$1" -v b="$2" 'BEGIN { print a - b }'; }
for ((round = 0; round < runs; round++)); do
  declare -A w=() c=()
  for ((k = 0; k < 3; k++)); do
    v=${variants[(round + k) % 3]}
    # perf's counts: the wall time, and the CPU time of all the run's threads, which the
    # load of others on the machine moves less; both in seconds.
    # shellcheck disable=SC2086
    perf stat -x, -o "$counts" -e task-clock,duration_time -- "$veldrin" "$cfg" "--state=$state" ${args[$v]} >/dev/null
    c[$v]=$(awk -F, '$3 ~ /^task-clock/ { print $1 / 1000 }' "$counts")
    w[$v]=$(awk -F, '$3 ~ /^duration_time/ { print $1 / 1e9 }' "$counts")
    wall[$v]+="${w[$v]} "
    cpu[$v]+="${c[$v]} "
  done
  new_wall+=("$(minus "${w[new]}" "${w[plain]}")")
  bulletin_wall+=("$(minus "${w[bulletin]}" "${w[plain]}")")
  new_cpu+=("$(minus "${c[new]}" "${c[plain]}")")
  bulletin_cpu+=("$(minus "${c[bulletin]}" "${c[plain]}")")
done
for v in "${variants[@]}"; do
  # shellcheck disable=SC2086
  read -r _ peak[$v] < <("$measure" --runs 1 -- "$veldrin" "$cfg" "--state=$state" ${args[$v]})
done
printf 'new files             %d of %d, %d rounds\n' "$(grep -c "^2026-1" "$state")" \
  "$(tail -n 1 "$state" | cut -d' ' -f2)" "$runs"
printf 'NEWFILES %d bytes, bulletin %d bytes\n' "$(stat -c %s "$data/B-NEWFILES.TXT")" "$(stat -c %s "$data/B-BULLETIN.ANS")"
printf '%-21s %8s  %8s  %s\n' "median of" "wall" "CPU" "peak"
for v in "${variants[@]}"; do
  # shellcheck disable=SC2086
  printf '%-21s %8.3f s %8.3f s %6d KiB\n' "state and $v" "$(median ${wall[$v]})" "$(median ${cpu[$v]})" "${peak[$v]}"
done
printf 'NEWFILES adds         %8.3f s %8.3f s (medians of the rounds)\n' "$(median "${new_wall[@]}")" \
  "$(median "${new_cpu[@]}")"
printf 'the bulletin adds     %8.3f s %8.3f s (target: no more than NEWFILES)\n' "$(median "${bulletin_wall[@]}")" \
  "$(median "${bulletin_cpu[@]}")"
