# What the benchmark scripts share, sourced by each after `cd` to the source folder:
#   build_targets <build folder> <target>...   the Release build of the targets named
#   make_bbs <folder> <areas> <files per area>  the generated BBS, made once
#   median <number>...                          the median
#   peak <KiB> <KiB>                            the larger of two peaks
#   ratios <array over> <array under>           each round's pair's ratio: the median,
#                                               the lowest and the highest
build_targets() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --target "$@" >/dev/null
}

make_bbs() {
  if [[ ! -f "$1/FBASES.DAT" ]]; then
    mkdir -p "$1"
    "$build/bench/make_big_bbs" "$1" "$2" "$3"
  fi
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

peak() { (( $1 > $2 )) && echo "$1" || echo "$2"; }

# The ratio of each round's pair, so that the machine's load in a round weighs on both.
ratios() {
  local -n over=$1 under=$2
  for ((i = 0; i < ${#over[@]}; i++)); do awk -v a="${over[i]}" -v b="${under[i]}" 'BEGIN { print a / b }'; done |
    sort -g | awk '{ v[NR] = $1 } END { printf "%8.2f   (%.2f to %.2f over %d rounds)", v[int((NR + 1) / 2)], v[1], v[NR], NR }'
}
