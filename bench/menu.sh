#!/usr/bin/env bash
# The menu builder's benchmark: marbeck on a BBS of many small areas (default 5,000 of 2
# files), against the floor program that makes only the calls the build cannot do without
# (a read per area record; a size query and a look at whether it may be read per .DIR
# file) and writes the menu's bytes durably. Prints the median times and the paired ratio
# with its spread.
#   bench/menu.sh [build folder] [areas]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
areas=${2:-5000}
runs=${RUNS:-9}
data=${BENCH_DIR:-/tmp/veldrin-bench}/bbs-$areas-2
menu_dir=${BENCH_DIR:-/tmp/veldrin-bench}/menu-$areas

source bench/common.sh
build_targets "$build" marbeck make_big_bbs menu_floor measure
make_bbs "$data" "$areas" 2
mkdir -p "$menu_dir"
printf '%%1 %%2\r\n' >"$menu_dir/MIDDLE.ANS"

measure="$(pwd)/$build/bench/measure"
marbeck="$(pwd)/$build/menu/marbeck"
menu_floor="$(pwd)/$build/bench/menu_floor"
cd "$menu_dir"
"$measure" --runs 1 -- "$marbeck" "$data" >/dev/null  # warms the caches, writes the menu
menu_bytes=$(stat -c %s FBLIST.ANS)
declare -a t_floor t_menu
for ((round = 0; round < runs; round++)); do
  read -r t _ < <("$measure" --runs 1 -- "$menu_floor" "$data" "$menu_bytes")
  t_floor+=("$t")
  read -r t _ < <("$measure" --runs 1 -- "$marbeck" "$data")
  t_menu+=("$t")
done
floor=$(median "${t_floor[@]}")
menu=$(median "${t_menu[@]}")
printf 'areas                 %d (%d bytes of menu)\n' "$areas" "$menu_bytes"
printf 'floor                 %8.4f s\n' "$floor"
printf 'marbeck               %8.4f s\n' "$menu"
printf 'marbeck / floor       %s  target 1.05\n' "$(ratios t_menu t_floor)"
rm -f FBLIST.ANS.floor
