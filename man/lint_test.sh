#!/usr/bin/env bash
# Lints the manual pages given as arguments with mandoc: any message at warning level or
# above fails the test (style notes do not count). Skipped where mandoc is not installed,
# unless TESTS_REQUIRE_TOOLS is set, as CI sets it.
set -uo pipefail
if ! command -v mandoc >/dev/null 2>&1; then
  echo "mandoc is not installed: the man page lint is skipped"
  [[ -n ${TESTS_REQUIRE_TOOLS:-} ]] && exit 1
  exit 77
fi
messages=$(mandoc -T lint -W warning "$@" 2>&1)
status=$?
if [[ -n $messages || $status -ne 0 ]]; then
  printf '%s\n' "$messages"
  echo "mandoc -T lint -W warning: exit status $status"
  exit 1
fi
echo "mandoc -T lint -W warning: no message for $*"
