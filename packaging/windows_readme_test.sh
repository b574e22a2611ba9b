#!/usr/bin/env bash
# The zips' README.TXT against the programs it comes with: every option that VELDRIN.EXE
# --help and MARBECK.EXE --help name is named in it, and no line is wider than the 80
# columns of a DOS screen or of Notepad's default window.
#   windows_readme_test.sh <build folder> <source folder> <Wine loader>
set -euo pipefail
build=$1 src=$2 wine=$3
source "$src/packaging/testlib.sh"
readme=$src/windows/README.TXT

wide=$(tr -d '\r' <"$readme" | awk 'length > 80 { print NR ": " $0 }')
[[ -z $wide ]] || fail "README.TXT lines over 80 columns:"$'\n'"$wide"
for exe in lister/VELDRIN.EXE menu/MARBECK.EXE; do
  help=$("$wine" "$build/$exe" --help </dev/null 2>/dev/null | tr -d '\r')
  mapfile -t options < <(grep -oE '(^|[ ,])(--[a-z0-9-]*|-h|/\?)' <<<"$help" | sed 's/^[ ,]//' | sort -u)
  [[ ${#options[@]} -gt 5 ]] || fail "${exe#*/} --help names no options: $help"
  for option in "${options[@]}"; do
    grep -qF -- "$option" "$readme" || fail "README.TXT does not name ${exe#*/}'s $option"
  done
done
echo "README.TXT names every option of both programs' --help, in lines of at most 80 columns"
