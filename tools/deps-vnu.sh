#!/usr/bin/env bash
# The W3C checker (vnu) that the page's tests run: npm's vnu-jar, installed into tools/
# (tools/node_modules, which git ignores) when it is not there yet. Java comes from Debian
# (default-jre-headless, in tools/deps.sh's test packages).
#   tools/deps-vnu.sh
set -euo pipefail
cd "$(dirname "$0")"
jar=node_modules/vnu-jar/build/dist/vnu.jar
[[ -f $jar ]] && exit 0
if ! command -v npm >/dev/null 2>&1; then
  # CI requires every tool: there the checker is not left out without a word.
  if [[ -n ${TESTS_REQUIRE_TOOLS:-} ]]; then
    echo "npm is not installed, and the W3C checker is required (tools/deps.sh test installs npm)" >&2
    exit 1
  fi
  echo "npm is not installed: the page's test with the W3C checker is skipped (sudo apt-get install npm)" >&2
  exit 0
fi
echo "Installing the W3C checker (npm's vnu-jar) into tools/node_modules"
npm install --no-save --no-audit --no-fund --loglevel=error --prefix . vnu-jar@26.10.12 >/dev/null
[[ -f $jar ]] || { echo "npm installed no $jar" >&2; exit 1; }
