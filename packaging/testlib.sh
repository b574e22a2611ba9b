# Shared by the install and package tests: failing, skipping, and running both programs on
# the sample BBS as a sysop would.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# skip <reason>: ctest counts exit code 77 as skipped. CI, which installs every tool, sets
# TESTS_REQUIRE_TOOLS, and then a skip is a failure.
skip() {
  echo "SKIPPED: $*"
  [[ -n ${TESTS_REQUIRE_TOOLS:-} ]] && fail "TESTS_REQUIRE_TOOLS is set: this test may not be skipped"
  exit 77
}

# scratch_folder <build folder>: makes $work, a folder removed at the end. cmake --install
# and cpack write the list of what they installed into the build folder, where the sysop's
# own `make install` left its list: that one is put back at the end too.
scratch_folder() {
  work=$(mktemp -d)
  manifest=$1/install_manifest.txt
  if [[ -f $manifest ]]; then cp -p "$manifest" "$work/manifest"; fi
  trap 'if [[ -f $work/manifest ]]; then cp -p "$work/manifest" "$manifest"; else rm -f "$manifest"; fi; rm -rf "$work"' EXIT
}

# run_sample <veldrin> <marbeck> <examples folder>: writes the listing and the menu of the
# sample BBS into the examples folder, where C: is that folder. Both must succeed silently.
run_sample() {
  local veldrin=$1 marbeck=$2 examples=$3 out rc
  out=$(cd "$examples" && DOS_DRIVE_C=$examples "$veldrin" LISTER.CFG </dev/null 2>&1) && rc=0 || rc=$?
  [[ $rc -eq 0 && -z $out ]] || fail "$veldrin LISTER.CFG in $examples: exit code $rc, output: $out"
  out=$(cd "$examples/MENU" && DOS_DRIVE_C=$examples "$marbeck" 'C:\BBS\DATA' </dev/null 2>&1) && rc=0 || rc=$?
  [[ $rc -eq 0 && -z $out ]] || fail "$marbeck 'C:\\BBS\\DATA' in $examples/MENU: exit code $rc, output: $out"
}

# reference_run <veldrin> <marbeck> <source folder> <folder>: the sample run of the programs
# of the build tree, on a copy of the source tree's sample made in <folder>.
reference_run() {
  mkdir -p "$4"
  cp -R "$3/examples/BBS" "$3/examples/MENU" "$3/examples/LISTER.CFG" "$4"/
  run_sample "$1" "$2" "$4"
}

# sample_bbs <source folder> <folder>: the sample BBS copied as it stands on a sysop's
# drive C:, which <folder> is: BBS/DATA, the menu's art in BBS/MENU, and BBS/LISTER.CFG,
# which names C:\BBS\DATA\ and C:\BBS\ALLFILES.TXT.
sample_bbs() {
  mkdir -p "$2/BBS/DATA" "$2/BBS/MENU"
  cp "$1"/examples/BBS/DATA/* "$2/BBS/DATA/"
  cp "$1"/examples/MENU/*.ANS "$2/BBS/MENU/"
  cp "$1/examples/LISTER.CFG" "$2/BBS/"
}

# menu_counts <menu>: the menu's lines without their colours, CR and leading blanks, an
# area's line as "Utilities ... 0 files".
menu_counts() { sed -e 's/\x1b\[[0-9;]*m//g' -e 's/\r$//' -e 's/^ *//' "$1"; }

# same_output <folder> <folder>: two sample runs gave the same listing and menu, byte for byte.
same_output() {
  cmp "$1/BBS/ALLFILES.TXT" "$2/BBS/ALLFILES.TXT" || fail "the listings differ"
  cmp "$1/MENU/FBLIST.ANS" "$2/MENU/FBLIST.ANS" || fail "the menus differ"
}

# same_files <listing> <expected>: the file list of an install or package is the expected one.
same_files() {
  diff -u "$2" "$1" >&2 || fail "the installed files are not the expected ones (- expected, + installed)"
}
