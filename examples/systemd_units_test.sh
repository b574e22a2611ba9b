#!/usr/bin/env bash
# The systemd units of the examples as a sysop would use them: as installed, with the
# programs of a staged install in their ExecStart lines, `systemd-analyze verify` finds
# nothing to say of them; and the service's lines, run in its working folder with its
# environment on a copy of the sample BBS where /srv/bbs/c stands, write the listing and
# the menu that the sample's outputs are.
#   systemd_units_test.sh <build folder> <source folder>
set -euo pipefail
build=$1 src=$2
source "$src/packaging/testlib.sh"
command -v systemd-analyze >/dev/null || skip "no systemd-analyze (Debian package systemd)"

scratch_folder "$build"
root=$work/root
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
installed=$root/usr/share/doc/veldrin-marbeck/examples
for unit in veldrin-marbeck.service veldrin-marbeck.timer; do
  cmp "$installed/$unit" "$src/examples/$unit" || fail "$unit is not installed with the examples"
done

# The BBS's drive C: as the service names it.
c=$work/c
mkdir -p "$c/BBS/DATA" "$c/BBS/MENU" "$work/units"
cp "$src"/examples/BBS/DATA/* "$c/BBS/DATA/"
cp "$src"/examples/MENU/*.ANS "$c/BBS/MENU/"
cp "$src/examples/LISTER.CFG" "$c/BBS/"  # it names C:\BBS\DATA\ and C:\BBS\ALLFILES.TXT
for unit in veldrin-marbeck.service veldrin-marbeck.timer; do
  sed -e "s|/usr/bin/|$root/usr/bin/|g" -e "s|/srv/bbs/c|$c|g" "$installed/$unit" >"$work/units/$unit"
done

# It also looks up the Documentation= pages with man(1): those of the staged install, when
# man is there to look.
man_check=(--man=no)
command -v man >/dev/null && man_check=(--man=yes)
out=$(cd "$work/units" && MANPATH=$root/usr/share/man systemd-analyze verify "${man_check[@]}" \
  veldrin-marbeck.service veldrin-marbeck.timer 2>&1) && rc=0 || rc=$?
[[ $rc -eq 0 && -z $out ]] || fail "systemd-analyze verify: exit code $rc: $out"

# Every ExecStart line in turn, as systemd runs a oneshot service: each only after the one
# before succeeded. None of them needs systemd's quoting.
service=$work/units/veldrin-marbeck.service
folder=$(sed -n 's/^WorkingDirectory=//p' "$service")
environment=$(sed -n 's/^Environment=//p' "$service")
[[ -n $folder && -n $environment ]] || fail "the service names no WorkingDirectory or no Environment"
starts=0
while IFS= read -r line; do
  read -r -a command <<<"$line"
  out=$(cd "$folder" && env "$environment" "${command[@]}" </dev/null 2>&1) && rc=0 || rc=$?
  [[ $rc -eq 0 && -z $out ]] || fail "ExecStart=$line: exit code $rc, output: $out"
  starts=$((starts + 1))
done < <(sed -n 's/^ExecStart=//p' "$service")
[[ $starts -eq 2 ]] || fail "the service has $starts ExecStart lines, not the two programs"
cmp "$c/BBS/ALLFILES.TXT" "$src/examples/ALLFILES.TXT" || fail "the service's listing is not the sample's"
cmp "$c/BBS/MENU/FBLIST.ANS" "$src/examples/FBLIST.ANS" || fail "the service's menu is not the sample's"
echo "the units verify, and the service's programs write the sample's listing and menu"
