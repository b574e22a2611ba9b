#!/usr/bin/env bash
# Runs a Windows test program under Wine as the user nobody, with a Wine prefix of its
# own: Wine keeps the read-only attribute in the permission bits, which root may ignore,
# so only an unprivileged run shows what a read-only file does.
#   tools/wine-unprivileged.sh <wine loader> <program> [args...]
set -euo pipefail
loader="$1"
program="$2"
shift 2
if [[ $(id -u) -ne 0 ]]; then
  exec "$loader" "$program" "$@"
fi
home="$(mktemp -d /tmp/wine-nobody.XXXXXX)"
trap 'runuser -u nobody -- env WINEPREFIX="$home/prefix" wineserver -k >/dev/null 2>&1 || true; rm -rf "$home"' EXIT
cp "$program" "$home/"
chown -R nobody:nogroup "$home"
as_nobody=(runuser -u nobody -- env HOME="$home" WINEPREFIX="$home/prefix" WINEDEBUG=-all
           WINEDLLOVERRIDES="mscoree=;mshtml=" LANG=C.UTF-8)
"${as_nobody[@]}" wineboot -i </dev/null >/dev/null 2>&1
"${as_nobody[@]}" wineserver -w
"${as_nobody[@]}" wineserver -p
"${as_nobody[@]}" "$loader" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
"${as_nobody[@]}" "$loader" "$home/$(basename "$program")" "$@"
