#!/usr/bin/env bash
# ctest in the current build folder, told short: one line per test suite (the name before
# the first "." of its tests' names) with how many passed, were skipped and failed, then
# every failed test's output in full and ctest's own summary. Ends with ctest's exit code,
# so that a failing test fails `make test` and CI.
#   tools/ctest-summary.sh [ctest options...]
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --output-on-failure "$@" >"$log" 2>&1
rc=$?
awk '
  function flush_failure() { if (failing != "") { failures = failures failing "\n"; failing = "" } }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    flush_failure()
    name = $0
    sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
    sub(/ .*/, "", name)
    suite = name
    sub(/\..*/, "", suite)
    if (!(suite in seen)) { seen[suite] = 1; order[++suites] = suite }
    if ($0 ~ / Passed +[0-9.]+ sec/) passed[suite]++
    else if ($0 ~ /Skipped|Not Run/) skipped[suite]++
    else { failed[suite]++; failing = $0 "\n" }
    next
  }
  /^ *Start +[0-9]+: / { flush_failure(); next }
  /^[0-9]+% tests passed/ { flush_failure(); tail = 1 }
  tail { summary = summary $0 "\n"; next }
  failing != "" { failing = failing $0 "\n" }
  END {
    flush_failure()
    for (i = 1; i <= suites; i++) {
      s = order[i]
      line = sprintf("%-44s %4d passed", s, passed[s])
      if (skipped[s]) line = line sprintf(", %d skipped", skipped[s])
      if (failed[s]) line = line sprintf(", %d FAILED", failed[s])
      print line
    }
    if (failures != "") printf "\n%s", failures
    printf "\n%s", summary
  }
' "$log"
# Without a single test line (ctest could not start), its own words are all there is.
grep -qE '^ *[0-9]+/[0-9]+ Test +#' "$log" || cat "$log"
exit $rc
