#!/usr/bin/env bash
# Runs a Windows program under Wine with a pseudo-terminal as its terminal, so that Wine
# gives it a console with a screen buffer (without one it has none). The emulator of the
# console tests: tools/wine-on-pty.sh <wine loader> <program> [args...]
set -euo pipefail
# Listing the tests needs no console, and its output must reach ctest as it is.
for arg in "$@"; do
  [[ "$arg" == --gtest_list_tests ]] && exec "$@"
done
command=$(printf '%q ' "$@")
# script(1) makes the pseudo-terminal; -e hands back the program's exit code.
exec script -qefc "$command" /dev/null </dev/null
