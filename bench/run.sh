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
runs=${RUNS:-5}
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

read -r headless headless_kib < <("$measure" --runs "$runs" -- "$veldrin" "$cfg")
listing_bytes=$(stat -c %s "$data/ALLFILES.TXT")
read -r floor floor_kib < <("$measure" --runs "$runs" -- "$build/bench/floor" "$cfg" "$listing_bytes")
read -r pty pty_kib < <("$measure" --pty --runs "$runs" -- "$veldrin" "$cfg")

records=$((areas * files))
printf 'records listed        %d (%d bytes of listing)\n' "$records" "$listing_bytes"
printf 'floor                 %8.3f s  %6d KiB peak\n' "$floor" "$floor_kib"
printf 'veldrin, headless     %8.3f s  %6d KiB peak\n' "$headless" "$headless_kib"
printf 'veldrin, on a pty     %8.3f s  %6d KiB peak\n' "$pty" "$pty_kib"
awk -v h="$headless" -v f="$floor" -v p="$pty" 'BEGIN {
  printf "headless / floor      %8.2f   (target 1.5, aim 1.2)\n", h / f
  printf "pty / headless        %8.2f   (target 1.25)\n", p / h
}'
