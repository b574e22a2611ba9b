#!/usr/bin/env bash
# Builds the Debian package as `make package` does and inspects it: its fields, its files
# (those of `make install`, under /usr), stripped programs built with Debian's hardening
# flags, what lintian says (nothing of the programs, no error or warning), and the packaged
# programs on the packaged sample BBS.
#   package_test.sh <build folder> <source folder> <veldrin> <marbeck> <version> <compiler id>
set -euo pipefail
build=$1 src=$2 veldrin=$3 marbeck=$4 version=$5 compiler=$6
here=$(cd "$(dirname "$0")" && pwd)
source "$here/testlib.sh"

absent=()
for tool in cpack dpkg-deb dpkg-shlibdeps file lintian readelf; do
  command -v "$tool" >/dev/null 2>&1 || absent+=("$tool")
done
[[ ${#absent[@]} -eq 0 ]] || skip "not installed: ${absent[*]} (tools/deps.sh test installs them)"

scratch_folder "$build"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb=$work/out/veldrin-marbeck_${version}_$arch.deb
[[ -f $deb ]] || { ls "$work/out"; fail "no package named $(basename "$deb")"; }

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == veldrin-marbeck ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version)"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
# Computed from the programs by dpkg-shlibdeps: the C and C++ run-time libraries.
depends=$(field Depends)
for lib in libc6 libstdc++6; do
  tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$lib" || fail "Depends lacks $lib: $depends"
done
[[ $(field Description) == *$'\n'*'Renegade'* ]] || fail "no long description: $(field Description)"

# The files of `make install`, under /usr, owned by root, with Debian's modes.
dpkg-deb --contents "$deb" >"$work/contents"
awk '$1 !~ /^d/ {print substr($6, 3)}' "$work/contents" | LC_ALL=C sort >"$work/files"
sed 's|^|usr/|' "$here/installed_files.txt" >"$work/expected"
same_files "$work/files" "$work/expected"
awk '$2 != "root/root" {print; bad=1} END {exit bad}' "$work/contents" >&2 || fail "files not owned by root"
awk '($1 ~ /^d/ || $6 ~ /^\.\/usr\/bin\//) && $1 != "drwxr-xr-x" && $1 != "-rwxr-xr-x" {print; bad=1}
     $1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" {print; bad=1} END {exit bad}' \
  "$work/contents" >&2 || fail "modes other than 0755 for folders and programs and 0644 for files"

root=$work/root
dpkg-deb -x "$deb" "$root"
for p in veldrin marbeck; do
  info=$(file -b "$root/usr/bin/$p")
  [[ $info == *ELF* && $info != *"not stripped"* ]] || fail "$p is not a stripped program: $info"
  gzip -t "$root/usr/share/man/man1/$p.1.gz" || fail "$p.1.gz is not gzipped"
done
gzip -dc "$root/usr/share/doc/veldrin-marbeck/changelog.gz" | head -1 |
  grep -qF "veldrin-marbeck ($version)" || fail "the changelog's last entry is not version $version"

# Built with Debian's hardening flags: full RELRO with immediate binding, the stack
# protector and fortified functions in the programs' imports. clang, given the same
# _FORTIFY_SOURCE, turns none of these programs' calls into the checked ones: the
# fortification is looked for in a build with GCC, Debian's compiler, which `make
# package` uses.
fortified=
[[ $compiler == GNU ]] && fortified=1
for p in veldrin marbeck; do
  exe=$root/usr/bin/$p
  [[ $(readelf -lW "$exe") == *GNU_RELRO* ]] || fail "$p has no RELRO segment"
  grep -q 'FLAGS.*\bNOW\b' <<<"$(readelf -dW "$exe")" || fail "$p is not linked with -z now"
  imports=$(readelf --dyn-syms -W "$exe")
  grep -q '__stack_chk_fail' <<<"$imports" || fail "$p has no stack protector"
  [[ -z $fortified ]] || grep -q '__[a-z]*_chk\b' <<<"$(grep -v __stack_chk_fail <<<"$imports")" ||
    fail "$p calls no fortified function"
done

# lintian, pedantic and with its notes, says nothing of the programs (but the missing
# fortification of a clang build, as above), and finds no error or warning at all.
# Everything it says is shown.
lintian --pedantic -I "$deb" >"$work/lintian" 2>"$work/lintian.err" && rc=0 || rc=$?
cat "$work/lintian"
[[ $rc -le 1 ]] || { cat "$work/lintian.err"; fail "lintian could not check the package (exit code $rc)"; }
said=$(grep -E '^[EW]: |\[usr/bin/' "$work/lintian" || true)
[[ -n $fortified ]] || said=$(grep -v '^I: [^ ]* hardening-no-fortify-functions ' <<<"$said" || true)
[[ -z $said ]] || fail "lintian reports: $said"

# The packaged programs on the packaged sample, as after apt-get install.
examples=$root/usr/share/doc/veldrin-marbeck/examples
run_sample "$root/usr/bin/veldrin" "$root/usr/bin/marbeck" "$examples"
reference_run "$veldrin" "$marbeck" "$src" "$work/reference"
same_output "$examples" "$work/reference"
echo "$(basename "$deb"): fields, files, stripped programs, lintian and the sample run as expected"
