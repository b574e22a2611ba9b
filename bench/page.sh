#!/usr/bin/env bash
# The page's benchmark: how long headless Chromium takes to open veldrin's single page
# (--html) of a large BBS, from the navigation to the load event (see page_open.py).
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

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target veldrin make_big_bbs >/dev/null
if [[ ! -f "$data/FBASES.DAT" ]]; then
  mkdir -p "$data"
  "$build/bench/make_big_bbs" "$data" "$areas" "$files"
fi
"$build/lister/veldrin" --quiet "--html=$data/FILES.HTML" "$data/LISTER.CFG" >/dev/null
printf 'records               %d\n' "$((areas * files))"
printf 'opened to load event  (target: at most 3 s for 100,000 files)\n'
/usr/bin/python3 bench/page_open.py "$chromium" "$runs" "$data/FILES.HTML"
