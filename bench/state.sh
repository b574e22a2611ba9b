#!/usr/bin/env bash
# What --state costs: the big BBS of run.sh (a million file records) listed with every
# output, without a state, and then with one: the run that makes the baseline, and the
# runs that read a state of a million files and write it again with NEWFILES and the feed.
# Prints median times, their ratio and the peak memory.
#   bench/state.sh [build folder] [areas] [files per area]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
areas=${2:-500}
files=${3:-2000}
runs=${RUNS:-5}
data=${BENCH_DIR:-/tmp/veldrin-bench}/bbs-$areas-$files

source bench/common.sh
build_targets "$build" veldrin make_big_bbs measure
make_bbs "$data" "$areas" "$files"
measure="$build/bench/measure"
veldrin="$build/lister/veldrin"
cfg="$data/LISTER.CFG"
outputs=("--json=$data/FILES.JSON" "--html=$data/FILES.HTML" "--utf8=$data/ALLFILES.UTF8")
with_state=("--state=$data/STATE.TXT" "--new=$data/NEWFILES.TXT" "--atom=$data/NEW.ATOM")

rm -f "$data/STATE.TXT"
export SOURCE_DATE_EPOCH=1796083200
read -r baseline baseline_kib < <("$measure" --runs 1 -- "$veldrin" "$cfg" "${outputs[@]}" "${with_state[@]}")
export SOURCE_DATE_EPOCH=1796169600  # a day on: every file is read from the state
declare -a t_plain t_state
plain_kib=0 state_kib=0
for ((round = 0; round < runs; round++)); do
  read -r t kib < <("$measure" --runs 1 -- "$veldrin" "$cfg" "${outputs[@]}")
  t_plain+=("$t"); plain_kib=$(peak "$kib" "$plain_kib")
  read -r t kib < <("$measure" --runs 1 -- "$veldrin" "$cfg" "${outputs[@]}" "${with_state[@]}")
  t_state+=("$t"); state_kib=$(peak "$kib" "$state_kib")
done
plain=$(median "${t_plain[@]}")
state=$(median "${t_state[@]}")
printf 'files in the state    %d (%d bytes)\n' "$(tail -n 1 "$data/STATE.TXT" | cut -d' ' -f2)" "$(stat -c %s "$data/STATE.TXT")"
printf 'every output          %8.3f s  %6d KiB peak\n' "$plain" "$plain_kib"
printf 'making the baseline   %8.3f s  %6d KiB peak\n' "$baseline" "$baseline_kib"
printf 'with the state        %8.3f s  %6d KiB peak\n' "$state" "$state_kib"
awk -v s="$state" -v p="$plain" -v k="$state_kib" 'BEGIN {
  printf "state / without       %8.2f   (target 1.25)\n", s / p
  printf "peak with the state   %8d KiB (target 32768)\n", k
}'
