#!/usr/bin/env bash
# Makes sure that what a make target needs is installed.
#   tools/deps.sh [build] [test] [package] [more Debian packages...]
# build (the default): cmake, a C++20 compiler, ninja or make.
# test: also GoogleTest, libvterm, the tools of the man page, install, package and systemd
#   unit tests, jq and headless Chromium, which read the exports as a script and a browser
#   do, the readers of the page and the feed (python3-websocket, python3-html5lib,
#   python3-feedparser, libxml2-utils), the reader of the page as printed (poppler-utils),
#   and npm with Java, which bring the W3C checker and axe-core (tools/deps-vnu.sh).
# package: also dpkg-deb, dpkg-shlibdeps and file, with which CPack makes the .deb.
# On Debian it installs what is missing with apt-get when run as root (waiting for the
# package manager's lock, showing apt's output only when it fails), and otherwise prints
# the apt-get command and fails. Without dpkg and apt-get it looks for the commands
# alone and names those that are missing.
set -euo pipefail

want_test= want_package=
extra=()
for arg in "$@"; do
  case $arg in
    build) ;;
    test) want_test=1 ;;
    package) want_package=1 ;;
    *) extra+=("$arg") ;;
  esac
done

have() { command -v "$1" >/dev/null 2>&1; }

# apt_quietly <apt-get arguments>...: apt-get, whose output is shown only when it fails. A
# freshly booted Debian often runs apt itself for a while (apt-daily, unattended-upgrades):
# while another apt or dpkg holds the package manager's lock, this waits for it, saying so
# once, for up to ten minutes. apt-get waits for dpkg's lock itself when told to; for the
# lock of its package lists it does not, hence the retries.
apt_quietly() {
  local out waited=0
  while true; do
    out=$(LC_ALL=C apt-get -o DPkg::Lock::Timeout=600 "$@" </dev/null 2>&1) && return 0
    if [[ $out == *"Could not get lock"* && $waited -lt 600 ]]; then
      [[ $waited -gt 0 ]] || echo "Waiting for the package manager's lock, which another apt or dpkg holds"
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    printf '%s\n' "$out" >&2
    echo "apt-get $* failed" >&2
    exit 1
  done
}

# The build's commands, looked for by name on every host. Each missing one is named with
# the Debian package that brings it.
missing_commands=() missing_packages=()
have cmake || { missing_commands+=(cmake); missing_packages+=(cmake); }
if ! { [[ -n ${CXX:-} ]] && have "${CXX%% *}"; } && ! have c++ && ! have g++ && ! have clang++; then
  missing_commands+=("a C++20 compiler (c++, g++ or clang++)"); missing_packages+=(g++)
fi
have ninja || have make || { missing_commands+=("ninja or make"); missing_packages+=(ninja-build); }

test_packages=(libgtest-dev libvterm-dev mandoc lintian dpkg-dev file systemd jq chromium-headless-shell chromium python3-websocket python3-html5lib default-jre-headless python3-feedparser libxml2-utils poppler-utils npm)
package_packages=(dpkg-dev file)

if have dpkg-query && have apt-get; then
  wanted=()
  [[ -n $want_test ]] && wanted+=("${test_packages[@]}")
  [[ -n $want_package ]] && wanted+=("${package_packages[@]}")
  wanted+=("${extra[@]}")
  for p in "${wanted[@]}"; do
    # A Node.js from elsewhere (NodeSource's) brings an npm of its own, and Debian's npm
    # package conflicts with it: the command is what is wanted.
    [[ $p == npm ]] && have npm && continue
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing_packages+=("$p")
  done
  [[ ${#missing_packages[@]} -eq 0 ]] && exit 0
  # The same package may be wanted by two groups; it is named once.
  declare -A seen=()
  unique=()
  for p in "${missing_packages[@]}"; do
    [[ -n ${seen[$p]:-} ]] || unique+=("$p")
    seen[$p]=1
  done
  missing_packages=("${unique[@]}")
  if [[ $EUID -eq 0 ]]; then
    echo "Installing ${missing_packages[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt_quietly update -q
    apt_quietly install -y -q --no-install-recommends "${missing_packages[@]}"
  else
    echo "These Debian packages are missing; install them with:" >&2
    echo "  sudo apt-get install ${missing_packages[*]}" >&2
    exit 1
  fi
  exit 0
fi

# No Debian package manager: only commands can be looked for.
if [[ -n $want_package ]]; then
  for c in dpkg-deb dpkg-shlibdeps file; do have "$c" || missing_commands+=("$c"); done
fi
if [[ -n $want_test ]]; then
  absent=()
  for c in mandoc lintian dpkg-deb dpkg-shlibdeps file systemd-analyze jq npm; do have "$c" || absent+=("$c"); done
  have chromium-headless-shell || have chromium || absent+=(chromium)
  if [[ ${#absent[@]} -gt 0 ]]; then
    echo "Not found: ${absent[*]}; the tests that need them are skipped." >&2
  fi
  echo "GoogleTest and libvterm are looked for by CMake, which names them if they are missing." >&2
fi
if [[ ${#extra[@]} -gt 0 ]]; then
  echo "No dpkg-query here to check for ${extra[*]}; make sure they are installed." >&2
fi
if [[ ${#missing_commands[@]} -gt 0 ]]; then
  echo "Missing, and needed to build:" >&2
  printf '  %s\n' "${missing_commands[@]}" >&2
  exit 1
fi
exit 0
