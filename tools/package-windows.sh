#!/usr/bin/env bash
# Makes veldrin-marbeck-<version>-<name>.zip in <output folder> from a Windows build: both
# programs, stripped, the README in CR LF text and the sample BBS as EXAMPLES.
#   tools/package-windows.sh <build folder> <win64|win32> <output folder>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
name="$2"
mkdir -p "$3"
out="$(cd "$3" && pwd)"
# The version is written once, in the top-level project().
version="$(sed -n 's/^project(veldrin_marbeck.*VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[[ -n $version ]] || { echo "no VERSION in the project() of CMakeLists.txt" >&2; exit 1; }
package="veldrin-marbeck-$version-$name"
stage="$build/package/$package"
rm -rf "$stage" "$out/$package.zip"
mkdir -p "$stage/EXAMPLES/BBS/DATA" "$stage/EXAMPLES/MENU"
cp "$build/lister/VELDRIN.EXE" "$build/menu/MARBECK.EXE" "$stage/"
# The copies lose their symbols, not the build's programs, so the build stays up to date.
strip="$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")"
[[ -x $strip ]] || { echo "no strip program for $build (CMAKE_STRIP in its CMakeCache.txt)" >&2; exit 1; }
"$strip" --strip-all "$stage/VELDRIN.EXE" "$stage/MARBECK.EXE"
sed 's/\r*$/\r/' "$root/windows/README.TXT" >"$stage/README.TXT"
cp "$root"/examples/BBS/DATA/* "$stage/EXAMPLES/BBS/DATA/"
cp "$root"/examples/MENU/*.ANS "$stage/EXAMPLES/MENU/"
cp "$root/examples/LISTER.CFG" "$stage/EXAMPLES/"
# Stable dates and order, so the same build makes the same zip.
find "$stage" -exec touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}" {} +
(cd "$build/package" && find "$package" | LC_ALL=C sort | zip -q -X -D "$out/$package.zip" -@)
echo "$out/$package.zip"
