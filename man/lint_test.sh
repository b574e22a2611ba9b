#!/usr/bin/env bash
# Lints the manual pages given as arguments with mandoc at its strictest: any message, style
# notes included, fails the test, with two exceptions that depend on this machine, not on
# the pages. mandoc looks cross references up among the installed pages, so its "referenced
# manual not found" is kept only for our own pages, which it is shown beside these (a page
# of cron or jq is missing where that package is); and its notes on the machine's outdated
# mandoc.db are left out.
# Skipped where mandoc is not installed, unless TESTS_REQUIRE_TOOLS is set, as CI sets it.
set -uo pipefail
if ! command -v mandoc >/dev/null 2>&1; then
  echo "mandoc is not installed: the man page lint is skipped"
  [[ -n ${TESTS_REQUIRE_TOOLS:-} ]] && exit 1
  exit 77
fi
[[ $# -gt 0 ]] || { echo "usage: lint_test.sh <page>..." >&2; exit 2; }
pages=$(mktemp -d)
trap 'rm -rf "$pages"' EXIT
mkdir "$pages/man1"
ours=()
for page in "$@"; do
  ln -s "$PWD/$page" "$pages/man1/"
  ours+=("$(basename "$page" .1)")
done
ours_pattern=$(IFS='|'; echo "${ours[*]}")
all=$(MANPATH=$pages:${MANPATH:-$(manpath 2>/dev/null || echo /usr/share/man)} mandoc -T lint -W style "$@" 2>&1)
status=$?
messages=$(grep -vE 'outdated mandoc\.db lacks|referenced manual not found: Xr ' <<<"$all"
           grep -E "referenced manual not found: Xr ($ours_pattern) " <<<"$all")
# Exit status 1 is mandoc's for "style notes only"; a worse one counts, with or without a message.
if [[ -n $messages || $status -gt 1 ]]; then
  printf '%s\n' "$messages"
  echo "mandoc -T lint -W style: exit status $status"
  exit 1
fi
echo "mandoc -T lint -W style: no message for $*"
