#!/usr/bin/env bash
# The lister's benchmark: a large BBS (500 areas of 2,000 files, a third with extended
# descriptions), listed headless, on a pseudo-terminal and headless with all three exports,
# against the floor program that only does the reads and writes as many bytes durably: the
# listing's, and for the run with the exports each output's. Prints median times, the ratios
# and peak memory, and the peak memory of the exports on a BBS of as many areas with 1,000
# records in all.
#   bench/run.sh [build folder] [areas] [files per area]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
areas=${2:-500}
files=${3:-2000}
runs=${RUNS:-7}
data=${BENCH_DIR:-/tmp/veldrin-bench}/bbs-$areas-$files

source bench/common.sh
build_targets "$build" veldrin make_big_bbs floor measure
make_bbs "$data" "$areas" "$files"
small_files=$(( areas >= 1000 ? 1 : 1000 / areas ))
small=${BENCH_DIR:-/tmp/veldrin-bench}/bbs-$areas-$small_files
make_bbs "$small" "$areas" "$small_files"

measure="$build/bench/measure"
veldrin="$build/lister/veldrin"
cfg="$data/LISTER.CFG"

# The three are run in turn, round after round, so that whatever else the machine does
# weighs on all of them alike; each figure is the median of its rounds.
"$measure" --runs 1 -- "$veldrin" "$cfg" >/dev/null  # warms the page cache, writes the listing
listing_bytes=$(stat -c %s "$data/ALLFILES.TXT")
exports() { echo "--json=$1/FILES.JSON" "--html=$1/FILES.HTML" "--utf8=$1/ALLFILES.UTF8"; }
# shellcheck disable=SC2046
"$measure" --runs 1 -- "$veldrin" "$cfg" $(exports "$data") >/dev/null
export_sizes=$(stat -c %s "$data/FILES.JSON" "$data/FILES.HTML" "$data/ALLFILES.UTF8")
export_bytes=$(( $(echo "$export_sizes" | paste -sd+) ))
declare -a t_floor t_headless t_pty t_exports t_exports_floor
floor_kib=0 headless_kib=0 pty_kib=0 exports_kib=0
for ((round = 0; round < runs; round++)); do
  read -r t kib < <("$measure" --runs 1 -- "$build/bench/floor" "$cfg" "$listing_bytes")
  t_floor+=("$t"); floor_kib=$(peak "$kib" "$floor_kib")
  read -r t kib < <("$measure" --runs 1 -- "$veldrin" "$cfg")
  t_headless+=("$t"); headless_kib=$(peak "$kib" "$headless_kib")
  read -r t kib < <("$measure" --pty --runs 1 -- "$veldrin" "$cfg")
  t_pty+=("$t"); pty_kib=$(peak "$kib" "$pty_kib")
  # shellcheck disable=SC2046
  read -r t kib < <("$measure" --runs 1 -- "$veldrin" "$cfg" $(exports "$data"))
  t_exports+=("$t"); exports_kib=$(peak "$kib" "$exports_kib")
  # shellcheck disable=SC2086
  read -r t _ < <("$measure" --runs 1 -- "$build/bench/floor" "$cfg" "$listing_bytes" $export_sizes)
  t_exports_floor+=("$t")
done
rm -f "$data"/ALLFILES.TXT.floor*
# shellcheck disable=SC2046
read -r _ small_kib < <("$measure" --runs 3 -- "$veldrin" "$small/LISTER.CFG" $(exports "$small"))
floor=$(median "${t_floor[@]}")
headless=$(median "${t_headless[@]}")
pty=$(median "${t_pty[@]}")
with_exports=$(median "${t_exports[@]}")
exports_floor=$(median "${t_exports_floor[@]}")

records=$((areas * files))
printf 'records listed        %d (%d bytes of listing)\n' "$records" "$listing_bytes"
printf 'floor                 %8.3f s  %6d KiB peak\n' "$floor" "$floor_kib"
printf 'veldrin, headless     %8.3f s  %6d KiB peak\n' "$headless" "$headless_kib"
printf 'veldrin, on a pty     %8.3f s  %6d KiB peak\n' "$pty" "$pty_kib"
printf 'with all exports      %8.3f s  %6d KiB peak (%d bytes of exports)\n' "$with_exports" "$exports_kib" "$export_bytes"
printf 'floor of all outputs  %8.3f s\n' "$exports_floor"
printf 'all exports, %d records %16d KiB peak\n' "$(( areas * small_files ))" "$small_kib"
printf 'headless / floor      %s  target 1.05\n' "$(ratios t_headless t_floor)"
printf 'exports / their floor %s  target 1.15\n' "$(ratios t_exports t_exports_floor)"
printf 'pty / headless        %s  target 1.03\n' "$(ratios t_pty t_headless)"
printf 'exports / headless    %s\n' "$(ratios t_exports t_headless)"
awk -v big="$exports_kib" -v little="$small_kib" 'BEGIN { printf "exports peak growth   %8d KiB (target 1024)\n", big - little }'
