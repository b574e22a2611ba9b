#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR, as `make install` does, and uses what it
# installed as a sysop would: the programs on the sample BBS give the same listing and menu
# as the programs of the build tree, and the data files stay as they were.
#   install_test.sh <build folder> <source folder> <veldrin> <marbeck>
set -euo pipefail
build=$1 src=$2 veldrin=$3 marbeck=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/testlib.sh"

scratch_folder "$build"
root=$work/root
prefix=/usr/local

DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed"; }

# Everything lands under DESTDIR and PREFIX, and nothing else is installed.
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) >"$work/files"
sed "s|^|${prefix#/}/|" "$here/installed_files.txt" >"$work/expected"
same_files "$work/files" "$work/expected"
[[ $(find "$root" -mindepth 1 -maxdepth 1) == "$root/usr" ]] || fail "something was installed outside $prefix"

usr=$root$prefix
doc=$usr/share/doc/veldrin-marbeck
for p in veldrin marbeck; do
  [[ -x $usr/bin/$p ]] || fail "$p is not installed as a program"
  gzip -dc "$usr/share/man/man1/$p.1.gz" | cmp - "$src/man/$p.1" || fail "$p.1.gz is not the page $p.1"
done
cmp "$doc/README.md" "$src/README.md" || fail "the installed README differs"
gzip -dc "$doc/changelog.gz" | head -1 | grep -q '^veldrin-marbeck (' || fail "changelog.gz is not a changelog"
diff -r "$src/examples/BBS/DATA" "$doc/examples/BBS/DATA" || fail "the installed sample BBS differs"

# The installed veldrin is this version's.
out=$("$usr/bin/veldrin" </dev/null) && rc=0 || rc=$?
[[ $rc -eq 1 && $out == $'Veldrin v1.1\r\n\nUsage:'* ]] || fail "installed veldrin, no argument: exit code $rc, output: $out"

# On the installed examples themselves, as they lie in DESTDIR.
run_sample "$usr/bin/veldrin" "$usr/bin/marbeck" "$doc/examples"
reference_run "$veldrin" "$marbeck" "$src" "$work/reference"
same_output "$doc/examples" "$work/reference"
cmp "$doc/examples/MENU/FBLIST.ANS" "$src/examples/FBLIST.ANS" || fail "the menu is not the committed examples/FBLIST.ANS"
diff -r "$src/examples/BBS/DATA" "$doc/examples/BBS/DATA" || fail "a run changed the sample's data files"
echo "installed into DESTDIR under $prefix: files, man pages and sample runs as expected"
