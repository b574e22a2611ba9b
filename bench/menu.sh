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

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target marbeck make_big_bbs menu_floor measure >/dev/null
if [[ ! -f "$data/FBASES.DAT" ]]; then
  mkdir -p "$data"
  "$build/bench/make_big_bbs" "$data" "$areas" 2
fi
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
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The ratio of each round's pair, so that the machine's load in a round weighs on both:
# its median, and the lowest and highest.
ratios() {
  local -n over=$1 under=$2
  for ((i = 0; i < ${#over[@]}; i++)); do awk -v a="${over[i]}" -v b="${under[i]}" 'BEGIN { print a / b }'; done |
    sort -g | awk '{ v[NR] = $1 } END { printf "%8.2f   (%.2f to %.2f over %d rounds)", v[int((NR + 1) / 2)], v[1], v[NR], NR }'
}
floor=$(median "${t_floor[@]}")
menu=$(median "${t_menu[@]}")
printf 'areas                 %d (%d bytes of menu)\n' "$areas" "$menu_bytes"
printf 'floor                 %8.4f s\n' "$floor"
printf 'marbeck               %8.4f s\n' "$menu"
printf 'marbeck / floor       %s  target 1.05\n' "$(ratios t_menu t_floor)"
rm -f FBLIST.ANS.floor
