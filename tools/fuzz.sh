#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for FUZZ_SECONDS on a copy of its corpus.
# A crash stops the run with the input saved under build-fuzz/crashes/.
#   tools/fuzz.sh [seconds per target]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
tools/deps.sh clang libclang-rt-14-dev
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ=ON -DBUILD_TESTS=OFF -DVELDRIN_WERROR=ON >/dev/null
cmake --build build-fuzz
mkdir -p build-fuzz/crashes
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  cp -n "$corpus"* "$work"/ 2>/dev/null || true
  echo "fuzzing $name for ${seconds}s"
  build-fuzz/fuzz/fuzz_"$name" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build-fuzz/crashes/"$name"- -print_final_stats=0 "$work" 2>build-fuzz/"$name".log \
    || { tail -40 build-fuzz/"$name".log; echo "fuzz_$name found a failure; see build-fuzz/crashes/"; exit 1; }
done
echo "fuzzing done: no failure found"
