#!/usr/bin/env bash
# Makes sure the Debian packages of the Windows build are installed: mingw-w64 for both
# targets, Wine to run the tests (32-bit Wine needs the i386 architecture) and zip for the
# packages. As root it adds what is missing; otherwise tools/deps.sh prints the command.
set -euo pipefail
cd "$(dirname "$0")"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  if [[ $(id -u) -eq 0 ]]; then
    dpkg --add-architecture i386
  else
    echo "32-bit Wine needs the i386 architecture: sudo dpkg --add-architecture i386" >&2
    exit 1
  fi
fi
exec ./deps.sh g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386 zip
