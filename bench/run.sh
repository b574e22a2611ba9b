#!/usr/bin/env bash
# The lister's benchmark: a large BBS (500 areas of 2,000 files, a third with extended
# descriptions), listed headless and on a pseudo-terminal, against the floor program that
# only does the reads and writes the listing's bytes. Prints median times, the ratios and
# peak memory.
#   bench/run.sh [build folder] [areas] [files per area]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
areas=${2:-500}
files=${3:-2000}
runs=${RUNS:-7}
data=${BENCH_DIR:-/tmp/veldrin-bench}/bbs-$areas-$files

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target veldrin make_big_bbs floor measure >/dev/null
if [[ ! -f "$data/FBASES.DAT" ]]; then
  mkdir -p "$data"
  "$build/bench/make_big_bbs" "$data" "$areas" "$files"
fi

measure="$build/bench/measure"
veldrin="$build/lister/veldrin"
cfg="$data/LISTER.CFG"

# The three are run in turn, round after round, so that whatever else the machine does
# weighs on all of them alike; each figure is the median of its rounds.
"$measure" --runs 1 -- "$veldrin" "$cfg" >/dev/null  # warms the page cache, writes the listing
listing_bytes=$(stat -c %s "$data/ALLFILES.TXT")
declare -a t_floor t_headless t_pty
floor_kib=0 headless_kib=0 pty_kib=0
peak() { (( $1 > $2 )) && echo "$1" || echo "$2"; }
for ((round = 0; round < runs; round++)); do
  read -r t kib < <("$measure" --runs 1 -- "$build/bench/floor" "$cfg" "$listing_bytes")
  t_floor+=("$t"); floor_kib=$(peak "$kib" "$floor_kib")
  read -r t kib < <("$measure" --runs 1 -- "$veldrin" "$cfg")
  t_headless+=("$t"); headless_kib=$(peak "$kib" "$headless_kib")
  read -r t kib < <("$measure" --pty --runs 1 -- "$veldrin" "$cfg")
  t_pty+=("$t"); pty_kib=$(peak "$kib" "$pty_kib")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
floor=$(median "${t_floor[@]}")
headless=$(median "${t_headless[@]}")
pty=$(median "${t_pty[@]}")

records=$((areas * files))
printf 'records listed        %d (%d bytes of listing)\n' "$records" "$listing_bytes"
printf 'floor                 %8.3f s  %6d KiB peak\n' "$floor" "$floor_kib"
printf 'veldrin, headless     %8.3f s  %6d KiB peak\n' "$headless" "$headless_kib"
printf 'veldrin, on a pty     %8.3f s  %6d KiB peak\n' "$pty" "$pty_kib"
awk -v h="$headless" -v f="$floor" -v p="$pty" 'BEGIN {
  printf "headless / floor      %8.2f   (target 1.5, aim 1.2)\n", h / f
  printf "pty / headless        %8.2f   (target 1.25)\n", p / h
}'
