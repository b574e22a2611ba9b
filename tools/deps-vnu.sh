#!/usr/bin/env bash
# The checkers that the page's tests run: the W3C checker (npm's vnu-jar) and the
# accessibility checker that they inject into headless Chromium (npm's axe-core, no
# browser with it), installed together into tools/ (tools/node_modules, which git ignores)
# when either is not there yet: npm takes out of node_modules what one install does not
# name. Java comes from Debian (default-jre-headless, in tools/deps.sh's test packages),
# and so does chromium.
#   tools/deps-vnu.sh
set -euo pipefail
cd "$(dirname "$0")"
jar=node_modules/vnu-jar/build/dist/vnu.jar
axe=node_modules/axe-core/axe.min.js
[[ -f $jar && -f $axe ]] && exit 0
if ! command -v npm >/dev/null 2>&1; then
  # CI requires every tool: there the checkers are not left out without a word.
  if [[ -n ${TESTS_REQUIRE_TOOLS:-} ]]; then
    echo "npm is not installed, and the W3C checker and axe-core are required (tools/deps.sh test installs npm)" >&2
    exit 1
  fi
  echo "npm is not installed: the page's tests with the W3C checker and axe-core are skipped (sudo apt-get install npm)" >&2
  exit 0
fi
echo "Installing the page's checkers (npm's vnu-jar and axe-core) into tools/node_modules"
npm install --no-save --no-audit --no-fund --loglevel=error --prefix . vnu-jar@26.10.12 axe-core@4.14.1 >/dev/null
for file in "$jar" "$axe"; do
  [[ -f $file ]] || { echo "npm installed no $file" >&2; exit 1; }
done
