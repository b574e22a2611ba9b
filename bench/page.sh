#!/usr/bin/env bash
# The page's benchmark: how long headless Chromium takes to open veldrin's single page
# (--html) of a large BBS, from the navigation to the load event (see page_open.py); then
# each page of the page set (--html-pages) of one area of 12,000 files, whose parts hold
# 5,000 rows as the parts of any bigger board do; then a keystroke in the single page's
# search box, a name near its end typed a key at a time (see page_search.py).
#   bench/page.sh [build folder] [areas] [files per area]
# The default, 50 areas of 2,000 files, is a board of 100,000 files.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
areas=${2:-50}
files=${3:-2000}
runs=${RUNS:-3}
data=${BENCH_DIR:-/tmp/veldrin-bench}/bbs-$areas-$files
chromium=$(command -v chromium || command -v chromium-headless-shell)

source bench/common.sh
build_targets "$build" veldrin make_big_bbs
make_bbs "$data" "$areas" "$files"
set_data=${BENCH_DIR:-/tmp/veldrin-bench}/bbs-1-12000
make_bbs "$set_data" 1 12000
mkdir -p "$set_data/pages"
"$build/lister/veldrin" --quiet "--html-pages=$set_data/pages" "$set_data/LISTER.CFG" >/dev/null
"$build/lister/veldrin" --quiet "--html=$data/FILES.HTML" "$data/LISTER.CFG" >/dev/null
printf 'records               %d\n' "$((areas * files))"
printf 'opened to load event  (target: at most 1 s for 100,000 files)\n'
/usr/bin/python3 bench/page_open.py "$chromium" "$runs" "$data/FILES.HTML"
printf 'page set, each page    (target: at most 0.5 s)\n'
/usr/bin/python3 bench/page_open.py "$chromium" "$runs" "$set_data"/pages/*.html
printf 'search, a keystroke   (target: filtered within 100 ms)\n'
last=$(printf 'F%07d' $((areas * files - 10)))
/usr/bin/python3 bench/page_search.py "$chromium" "$data/FILES.HTML" "$last"
