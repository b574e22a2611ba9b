#!/usr/bin/env bash
# The zips' README's nightly batch file, as a scheduled task runs it (cmd /c, its output
# into NIGHTLY.LOG) under Wine, on a scratch copy of the sample BBS that stands where the
# README has C:\: whole, it makes the web folder and writes the listing, what is published
# with it and the menu; with MIDDLE.ANS missing, the checks stop it before anything is
# written, with the exit code of the check; with an area's .DIR file missing, both programs
# run, each names it, and the batch ends with 3.
#   windows_nightly_test.sh <build folder> <source folder> <Wine loader>
set -euo pipefail
build=$1 src=$2 wine=$3
source "$src/packaging/testlib.sh"
work=$build/nightly_test
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
c=$work/c
# The scratch folder as Windows names it through Wine's drive Z:.
windows_c="Z:$(tr / '\\' <<<"$c")"

# The batch file's lines, from "@echo off" to the closing "exit /b", C:\ made the scratch.
batch=$(sed -n '/^  @echo off/,/^  exit \/b /p' "$src/windows/README.TXT" | sed 's/^  //')
[[ $batch == *$'\nexit /b '* ]] || fail "no batch file in windows/README.TXT"
for setup in whole broken missing-dir; do
  rm -rf "$c"
  sample_bbs "$src" "$c"
  cp "$build/lister/VELDRIN.EXE" "$build/menu/MARBECK.EXE" "$c/BBS/"
  [[ $setup != broken ]] || rm "$c/BBS/MENU/MIDDLE.ANS"
  [[ $setup != missing-dir ]] || rm "$c/BBS/DATA/UTILS.DIR"
  printf '%s\r\n' "${batch//C:\\/$windows_c\\}" >"$c/BBS/NIGHTLY.BAT"
  # LISTER.CFG names C:\BBS\DATA\ itself: the programs find it through DOS_DRIVE_C.
  # Wine's cmd, on a loaded machine, now and then fails to start a program at all ("Can't
  # recognize ... as an internal or external command"), which is all its log then says: the
  # batch, whose steps give the same outputs when run again, is run again, up to three
  # times. A log that says anything else is the batch's own.
  for _ in 1 2 3; do
    DOS_DRIVE_C=$windows_c "$wine" cmd /c "$windows_c\\BBS\\NIGHTLY.BAT > $windows_c\\BBS\\NIGHTLY.LOG 2>&1" \
      </dev/null >/dev/null 2>&1 && rc=0 || rc=$?
    log=$(tr -d '\r' <"$c/BBS/NIGHTLY.LOG")
    [[ $log == "Can't recognize "* ]] || break
  done
  case $setup in
    whole)
      [[ $rc -eq 0 && -z $log ]] || fail "NIGHTLY.BAT: exit code $rc, NIGHTLY.LOG: $log"
      cmp "$c/BBS/ALLFILES.TXT" "$src/examples/ALLFILES.TXT" || fail "the batch's listing is not the sample's"
      cmp "$c/BBS/MENU/FBLIST.ANS" "$src/examples/FBLIST.ANS" || fail "the batch's menu is not the sample's"
      for published in FILES.HTM FILES.JSN ALLFILES.UTF NEWFILES.TXT NEW.XML; do
        [[ -s $c/WWW/$published ]] || fail "the batch did not publish $published"
      done
      head -n 1 "$c/BBS/STATE.TXT" | grep -q '^veldrin-state 2' || fail "the batch kept no state"
      ;;
    broken)
      [[ $rc -eq 1 && $log == *MIDDLE.ANS* ]] || fail "NIGHTLY.BAT, MIDDLE.ANS missing: exit code $rc, NIGHTLY.LOG: $log"
      [[ -z $(find "$c" -name ALLFILES.TXT -o -name FBLIST.ANS -o -name 'FILES.*') ]] ||
        fail "the batch wrote outputs with MIDDLE.ANS missing"
      ;;
    missing-dir)
      [[ $rc -eq 3 && $(grep -c 'UTILS.DIR: file not found' <<<"$log") -eq 4 ]] ||
        fail "NIGHTLY.BAT, UTILS.DIR missing: exit code $rc, NIGHTLY.LOG: $log"
      menu_counts "$c/BBS/MENU/FBLIST.ANS" | grep -qx 'Utilities \.\.\. 0 files' ||
        fail "the batch made no menu after the listing's 3, or did not count the area 0"
      [[ -s $c/WWW/FILES.HTM && -s $c/WWW/NEW.XML ]] || fail "the batch published nothing with UTILS.DIR missing"
      ;;
  esac
done
echo "NIGHTLY.BAT of windows/README.TXT: publishes the sample, writes nothing when a check fails, goes on past a missing .DIR file"
