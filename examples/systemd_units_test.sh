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
mkdir -p "$www" "$units" "$state"
sample_bbs "$src" "$c"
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
# far as they use it: $NAME split at blanks, "...${NAME}..." one word. An ExecStartPre line
# must end with 0; an ExecStart line with 0 or one of SuccessExitStatus=, as systemd takes
# them, and the next one runs. With an area's .DIR file missing the night goes on
# (KEEP_GOING): each program names the area, the listing leaves it out and the menu counts
# it 0. The web folder is made when it is missing.
folder=$(sed -n 's/^WorkingDirectory=//p' "$service")
environment=$(sed -n 's/^EnvironmentFile=//p' "$service")
[[ -n $folder && -n $environment ]] || fail "the service names no WorkingDirectory or no EnvironmentFile"
read -r -a success <<<"0 $(sed -n 's/^SuccessExitStatus=//p' "$service")"
grep -q '^TimeoutStartSec=[1-9]' "$service" || fail "the service has no TimeoutStartSec=: a run waiting for a lock would hold it for good"
for setup in whole missing-dir; do
  rm -rf "$www" "$state"/* "$c/BBS/ALLFILES.TXT" "$c/BBS/MENU/FBLIST.ANS"
  cp "$src"/examples/BBS/DATA/* "$c/BBS/DATA/"
  [[ $setup == whole ]] || rm "$c/BBS/DATA/UTILS.DIR"
  told=
  while IFS= read -r line; do
    main=${line%%=*} line=${line#*=}
    [[ $line == "/bin/sleep 30" ]] && line="/bin/sleep 0"
    out=$(cd "$folder" && set -a && source "$environment" && eval "$line" </dev/null 2>&1) && rc=0 || rc=$?
    accepted=(0)
    [[ $main == ExecStart ]] && accepted=("${success[@]}")
    [[ " ${accepted[*]} " == *" $rc "* ]] || fail "$setup: $line: exit code $rc, output: $out"
    [[ -z $out ]] || told+=$out$'\n'
  done < <(sed -n 's/^\(ExecStart\(Pre\)\{0,1\}=\)/\1/p' "$service")
  for published in files.html files.json allfiles.txt NEWFILES.TXT new.atom; do
    [[ -s $www/$published ]] || fail "$setup: the service did not publish $published"
  done
  head -n 1 "$state/STATE.TXT" | grep -qx 'veldrin-state 2' || fail "$setup: the service kept no state in its StateDirectory"
  if [[ $setup == whole ]]; then
    [[ -z $told ]] || fail "the service's lines wrote: $told"
    cmp "$c/BBS/ALLFILES.TXT" "$src/examples/ALLFILES.TXT" || fail "the service's listing is not the sample's"
    cmp "$c/BBS/MENU/FBLIST.ANS" "$src/examples/FBLIST.ANS" || fail "the service's menu is not the sample's"
    grep -qF '<title>Files of the BBS</title>' "$www/files.html" || fail "the page has not the title of the environment file"
  else
    [[ $(grep -c 'UTILS.DIR: No such file or directory' <<<"$told") -eq 4 ]] ||
      fail "the service's lines do not each name the missing UTILS.DIR: $told"
    ! grep -q Utilities "$c/BBS/ALLFILES.TXT" || fail "the listing holds the area whose .DIR file is missing"
    menu_counts "$c/BBS/MENU/FBLIST.ANS" | grep -qx 'Utilities ... 0 files' || fail "the menu does not count the missing area 0"
  fi
done

# The README's cron job, as cron runs it (sh, the crontab's variable lines, cron's PATH with
# the staged programs), on fresh copies of the BBS: it makes the web folder and publishes;
# with marbeck's MIDDLE.ANS missing, the checks stop it before veldrin writes anything; with
# an area's .DIR file missing, both programs run, name it, and the job ends with 3.
crontab=$(sed -n '/^### With cron/,/^## /p' "$src/README.md" | sed -n '/^```/,/^```/p' | sed '1d;$d' |
  sed -e "s|/srv/bbs/c|$work/cron/c|g" -e "s|/var/www/bbs|$work/cron/www|g")
variables=() job=
while IFS= read -r line; do
  if [[ $line =~ ^[A-Z_]+= ]]; then variables+=("$line"); else job=$(sed 's/^\([^ ]* *\)\{5\}//' <<<"$line"); fi
done <<<"$crontab"
[[ -n $job && ${#variables[@]} -gt 0 ]] || fail "no crontab job and variables in the README: $crontab"
for setup in whole broken missing-dir; do
  rm -rf "$work/cron"
  sample_bbs "$src" "$work/cron/c"
  [[ $setup != broken ]] || rm "$work/cron/c/BBS/MENU/MIDDLE.ANS"
  [[ $setup != missing-dir ]] || rm "$work/cron/c/BBS/DATA/UTILS.DIR"
  out=$(cd "$work" && env -i PATH="$root/usr/bin:/usr/bin:/bin" "${variables[@]}" setsid /bin/sh -c "$job" </dev/null 2>&1) &&
    rc=0 || rc=$?
  case $setup in
    whole)
      [[ $rc -eq 0 && -z $out ]] || fail "the README's cron job: exit code $rc, output: $out"
      cmp "$work/cron/c/BBS/ALLFILES.TXT" "$src/examples/ALLFILES.TXT" || fail "the cron job's listing is not the sample's"
      cmp "$work/cron/c/BBS/MENU/FBLIST.ANS" "$src/examples/FBLIST.ANS" || fail "the cron job's menu is not the sample's"
      [[ -s $work/cron/www/files.html && -s $work/cron/www/files.json ]] || fail "the cron job published nothing"
      ;;
    broken)
      [[ $rc -ne 0 && $out == *MIDDLE.ANS* ]] || fail "the cron job, MIDDLE.ANS missing: exit code $rc, output: $out"
      [[ -z $(find "$work/cron" -name ALLFILES.TXT -o -name FBLIST.ANS -o -name 'files.*') ]] ||
        fail "the cron job wrote outputs with MIDDLE.ANS missing"
      ;;
    missing-dir)
      [[ $rc -eq 3 && $(grep -c 'UTILS.DIR: No such file or directory' <<<"$out") -eq 4 ]] ||
        fail "the cron job, UTILS.DIR missing: exit code $rc, output: $out"
      menu_counts "$work/cron/c/BBS/MENU/FBLIST.ANS" | grep -qx 'Utilities ... 0 files' || fail "the cron job made no menu after the listing's 3"
      [[ -s $work/cron/www/files.html ]] || fail "the cron job published nothing with UTILS.DIR missing"
      ;;
  esac
done
echo "the units verify; the service and the README's cron job check, then write the sample's listing and menu and publish them, and go on past a missing .DIR file"
