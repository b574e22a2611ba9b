#!/usr/bin/env bash
# `make uninstall` with DESTDIR and PREFIX removes what `make install` put there with the
# same DESTDIR and PREFIX, and the folders left empty, and nothing else: not the files and
# folders beside ours, not an install under another DESTDIR (the system, as far as this
# test is concerned), not another PREFIX in the same DESTDIR.
#   uninstall_test.sh <build folder> <source folder>
set -euo pipefail
build=$1 src=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/testlib.sh"

scratch_folder "$build"
stage=$work/stage system=$work/system

# install <DESTDIR> <PREFIX>: what `make install` does, without building again.
install() {
  DESTDIR=$1 cmake --install "$build" --prefix "$2" >"$work/install.log" ||
    { cat "$work/install.log"; fail "cmake --install failed"; }
}
# files <folder>: every file and link under it, sorted.
files() { (cd "$1" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); }

install "$system" /usr
install "$stage" /usr
install "$stage" /opt/vm
files "$system" >"$work/system.before"
# Someone else's files in the folders we share, and in our documentation folder.
mkdir -p "$stage/usr/share/doc/other" "$stage/usr/share/doc/veldrin-marbeck/notes"
touch "$stage/usr/bin/other" "$stage/usr/share/man/man1/other.1.gz" "$stage/usr/share/doc/other/README" \
  "$stage/usr/share/doc/veldrin-marbeck/notes/mine.txt"

make -s -C "$src" uninstall DESTDIR="$stage" PREFIX=/usr >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "make uninstall failed"; }

files "$stage" >"$work/stage.after"
{
  printf '%s\n' usr/bin/other usr/share/doc/other/README usr/share/doc/veldrin-marbeck/notes/mine.txt \
    usr/share/man/man1/other.1.gz
  sed 's|^|opt/vm/|' "$here/installed_files.txt"
} | LC_ALL=C sort >"$work/stage.expected"
diff -u "$work/stage.expected" "$work/stage.after" >&2 || fail "make uninstall left these files (- expected, + left)"
[[ ! -e $stage/usr/share/doc/veldrin-marbeck/examples ]] || fail "the examples folder is still there"
empty=$(find "$stage/usr" -type d -empty)
[[ -z $empty ]] || fail "make uninstall left empty folders: $empty"
files "$system" | cmp -s - "$work/system.before" || fail "make uninstall touched the install under another DESTDIR"

# The other PREFIX in turn; then nothing of ours is left there, nor a folder that
# installing made.
make -s -C "$src" uninstall DESTDIR="$stage" PREFIX=/opt/vm >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "make uninstall PREFIX=/opt/vm failed"; }
[[ -z $(find "$stage/opt" -type f -o -type l) ]] || fail "make uninstall PREFIX=/opt/vm left files"
[[ ! -e $stage/opt ]] || fail "make uninstall PREFIX=/opt/vm left folders: $(find "$stage/opt")"
[[ -d $stage ]] || fail "make uninstall removed DESTDIR itself"

# A second run finds nothing to remove, and says so; a relative PREFIX is refused.
out=$(make -s -C "$src" uninstall DESTDIR="$stage" PREFIX=/usr 2>&1) || fail "a second make uninstall failed: $out"
[[ $out == *"nothing of veldrin-marbeck was installed under $stage/usr"* ]] || fail "a second make uninstall said: $out"
out=$(make -s -C "$src" uninstall PREFIX=usr 2>&1) && fail "make uninstall PREFIX=usr succeeded: $out"
files "$system" | cmp -s - "$work/system.before" || fail "make uninstall touched the install under another DESTDIR"
echo "make uninstall removed our files under DESTDIR and PREFIX, and nothing else"
