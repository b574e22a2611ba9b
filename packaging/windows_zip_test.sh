#!/usr/bin/env bash
# The zip that `make package-windows` makes of this Windows build, as a sysop unpacks it:
# both programs stripped of their symbols (the build's own keep theirs), the README in CR LF
# lines, and the sample BBS as it is in the source.
#   windows_zip_test.sh <build folder> <source folder> <win64|win32> <version>
set -euo pipefail
build=$1 src=$2 name=$3 version=$4
source "$src/packaging/testlib.sh"
command -v zip >/dev/null && command -v unzip >/dev/null || skip "no zip or unzip (tools/deps-windows.sh installs them)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$src/tools/package-windows.sh" "$build" "$name" "$work/out" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "tools/package-windows.sh failed"; }
package=veldrin-marbeck-$version-$name
unzip -q "$work/out/$package.zip" -d "$work/unpacked"
unpacked=$work/unpacked/$package

nm=$(sed -n 's/^CMAKE_NM:FILEPATH=//p' "$build/CMakeCache.txt")
for exe in lister/VELDRIN.EXE menu/MARBECK.EXE; do
  zipped=$unpacked/${exe#*/}
  [[ $("$nm" "$zipped" 2>&1) == *"no symbols"* ]] || fail "${exe#*/} in the zip has symbols"
  [[ $("$nm" "$build/$exe" 2>&1) != *"no symbols"* ]] || fail "the build's $exe was stripped"
done
! grep -qv $'\r$' "$unpacked/README.TXT" || fail "README.TXT has a line without CR LF"
diff -r "$src/examples/BBS/DATA" "$unpacked/EXAMPLES/BBS/DATA" || fail "the zip's sample BBS differs"
echo "$package.zip: stripped programs, the README in CR LF lines, the sample BBS"
