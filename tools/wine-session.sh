#!/usr/bin/env bash
# Runs a command (ctest, or a program by hand) with a Wine that is up and quiet: its own
# prefix under the build folders, created on first use, its server started first and one
# trivial program run with all output to /dev/null, so that Wine's background services do
# not inherit the command's pipes (ctest would wait for them after every test). The server
# is stopped at the end.
#   tools/wine-session.sh <command> [args...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${WINEPREFIX:-$root/build-wine/prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
export LANG=C.UTF-8
mkdir -p "$(dirname "$WINEPREFIX")"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
/usr/lib/wine/wine64 cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
"$@"
