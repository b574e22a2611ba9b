#!/usr/bin/env bash
# The systemd units of the examples as a sysop would use them: as installed, with the
# programs of a staged install in their Exec lines and the paths of a scratch BBS and web
# folder, `systemd-analyze verify` finds nothing to say of the service, the timer and the
# path unit. The service's lines, run in order as systemd runs them (in its working folder,
# with its environment file, each only after the one before succeeded), check the setup and
# then write the listing and the menu that the sample's outputs are, and publish the page,
# the JSON and the UTF-8 copy. Each check runs the program with the options of its run, and
# the path unit watches the folder of FBASES.DAT. The README's cron job likewise.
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
files=(veldrin-marbeck.service veldrin-marbeck.timer veldrin-marbeck.path veldrin-marbeck.conf)
for file in "${files[@]}"; do
  cmp "$installed/$file" "$src/examples/$file" || fail "$file is not installed with the examples"
done

# The BBS's drive C: and the web folder, where the units name /srv/bbs/c and /var/www/bbs.
c=$work/c www=$work/www units=$work/units state=$work/state
mkdir -p "$c/BBS/DATA" "$c/BBS/MENU" "$www" "$units" "$state"
cp "$src"/examples/BBS/DATA/* "$c/BBS/DATA/"
cp "$src"/examples/MENU/*.ANS "$c/BBS/MENU/"
cp "$src/examples/LISTER.CFG" "$c/BBS/"  # it names C:\BBS\DATA\ and C:\BBS\ALLFILES.TXT
for file in "${files[@]}"; do
  sed -e "s|/usr/bin/|$root/usr/bin/|g" -e "s|/srv/bbs/c|$c|g" -e "s|/var/www/bbs|$www|g" \
    -e "s|/var/lib/veldrin-marbeck|$state|g" \
    -e "s|/etc/default/veldrin-marbeck|$units/veldrin-marbeck.conf|g" "$installed/$file" >"$units/$file"
done

# It also looks up the Documentation= pages with man(1): those of the staged install, when
# man is there to look.
man_check=(--man=no)
command -v man >/dev/null && man_check=(--man=yes)
out=$(cd "$units" && MANPATH=$root/usr/share/man systemd-analyze verify "${man_check[@]}" \
  veldrin-marbeck.service veldrin-marbeck.timer veldrin-marbeck.path 2>&1) && rc=0 || rc=$?
[[ $rc -eq 0 && -z $out ]] || fail "systemd-analyze verify: exit code $rc: $out"

service=$units/veldrin-marbeck.service
watched=$(sed -n 's/^PathChanged=//p' "$units/veldrin-marbeck.path")
[[ -f $watched/FBASES.DAT ]] || fail "the path unit watches $watched, not the data folder"

# Each program's check takes the same options as its run: they are written once.
mapfile -t checks < <(sed -n 's/^ExecStartPre=\([^ ]*\) --check /\1 /p' "$service")
mapfile -t runs < <(sed -n 's/^ExecStart=//p' "$service")
[[ ${#runs[@]} -eq 2 && ${checks[*]} == "${runs[*]}" ]] ||
  fail "the checks are not the runs with --check: $(printf '\n  %s' "${checks[@]}" -- "${runs[@]}")"

# The Exec lines in order, the settling wait made short. Their quoting is the shell's as
# far as they use it: $NAME split at blanks, "...${NAME}..." one word.
folder=$(sed -n 's/^WorkingDirectory=//p' "$service")
environment=$(sed -n 's/^EnvironmentFile=//p' "$service")
[[ -n $folder && -n $environment ]] || fail "the service names no WorkingDirectory or no EnvironmentFile"
while IFS= read -r line; do
  [[ $line == "/bin/sleep 30" ]] && line="/bin/sleep 0"
  out=$(cd "$folder" && set -a && source "$environment" && eval "$line" </dev/null 2>&1) && rc=0 || rc=$?
  [[ $rc -eq 0 && -z $out ]] || fail "$line: exit code $rc, output: $out"
done < <(sed -n 's/^ExecStart\(Pre\)\{0,1\}=//p' "$service")
cmp "$c/BBS/ALLFILES.TXT" "$src/examples/ALLFILES.TXT" || fail "the service's listing is not the sample's"
cmp "$c/BBS/MENU/FBLIST.ANS" "$src/examples/FBLIST.ANS" || fail "the service's menu is not the sample's"
for published in files.html files.json allfiles.txt NEWFILES.TXT new.atom; do
  [[ -s $www/$published ]] || fail "the service did not publish $published"
done
grep -qF '<title>Files of the BBS</title>' "$www/files.html" || fail "the page has not the title of the environment file"
head -n 1 "$state/STATE.TXT" | grep -qx 'veldrin-state 1' || fail "the service kept no state in its StateDirectory"

# The README's cron job, as cron runs it (sh, the crontab's variable lines, cron's PATH with
# the staged programs), on fresh copies of the BBS: it makes the web folder and publishes;
# with marbeck's MIDDLE.ANS missing, the checks stop it before veldrin writes anything.
crontab=$(sed -n '/^### With cron/,/^## /p' "$src/README.md" | sed -n '/^```/,/^```/p' | sed '1d;$d' |
  sed -e "s|/srv/bbs/c|$work/cron/c|g" -e "s|/var/www/bbs|$work/cron/www|g")
variables=() job=
while IFS= read -r line; do
  if [[ $line =~ ^[A-Z_]+= ]]; then variables+=("$line"); else job=$(sed 's/^\([^ ]* *\)\{5\}//' <<<"$line"); fi
done <<<"$crontab"
[[ -n $job && ${#variables[@]} -gt 0 ]] || fail "no crontab job and variables in the README: $crontab"
for setup in whole broken; do
  rm -rf "$work/cron"
  mkdir -p "$work/cron/c/BBS/DATA" "$work/cron/c/BBS/MENU"
  cp "$src"/examples/BBS/DATA/* "$work/cron/c/BBS/DATA/"
  cp "$src"/examples/MENU/*.ANS "$work/cron/c/BBS/MENU/"
  cp "$src/examples/LISTER.CFG" "$work/cron/c/BBS/"
  [[ $setup == whole ]] || rm "$work/cron/c/BBS/MENU/MIDDLE.ANS"
  out=$(cd "$work" && env -i PATH="$root/usr/bin:/usr/bin:/bin" "${variables[@]}" /bin/sh -c "$job" </dev/null 2>&1) &&
    rc=0 || rc=$?
  if [[ $setup == whole ]]; then
    [[ $rc -eq 0 && -z $out ]] || fail "the README's cron job: exit code $rc, output: $out"
    cmp "$work/cron/c/BBS/ALLFILES.TXT" "$src/examples/ALLFILES.TXT" || fail "the cron job's listing is not the sample's"
    cmp "$work/cron/c/BBS/MENU/FBLIST.ANS" "$src/examples/FBLIST.ANS" || fail "the cron job's menu is not the sample's"
    [[ -s $work/cron/www/files.html && -s $work/cron/www/files.json ]] || fail "the cron job published nothing"
  else
    [[ $rc -ne 0 && $out == *MIDDLE.ANS* ]] || fail "the cron job, MIDDLE.ANS missing: exit code $rc, output: $out"
    [[ -z $(find "$work/cron" -name ALLFILES.TXT -o -name FBLIST.ANS -o -name 'files.*') ]] ||
      fail "the cron job wrote outputs with MIDDLE.ANS missing"
  fi
done
echo "the units verify; the service and the README's cron job check, then write the sample's listing and menu and publish them"
