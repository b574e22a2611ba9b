#!/usr/bin/env bash
# tools/deps.sh on hosts made of stub commands: without dpkg it names exactly the commands
# that are missing, and fails only when the build cannot go on; with dpkg and apt-get it
# installs (as root) or names (otherwise) exactly the missing packages.
#   deps_test.sh <tools/deps.sh>
set -uo pipefail
deps=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# host <name> <command>...: a folder of stub commands that do nothing and succeed.
host() {
  local dir=$work/$1
  shift
  mkdir -p "$dir"
  for c in "$@"; do printf '#!/bin/sh\nexit 0\n' >"$dir/$c"; chmod +x "$dir/$c"; done
  echo "$dir"
}

# expect <case> <exit code> <expected output> <host folder> <deps.sh arguments>...
expect() {
  local name=$1 want_rc=$2 want_out=$3 path=$4 out rc
  shift 4
  local vars=(PATH="$path")
  [[ -n ${CXX_FOR_CASE:-} ]] && vars+=(CXX="$CXX_FOR_CASE")
  out=$(env -i "${vars[@]}" /bin/bash "$deps" "$@" 2>&1) && rc=0 || rc=$?
  if [[ $rc -ne $want_rc || $out != "$want_out" ]]; then
    echo "FAIL: $name: exit code $rc (want $want_rc), output:"
    printf '%s\n' "$out"
    echo "--- wanted:"
    printf '%s\n' "$want_out"
    failures=$((failures + 1))
  fi
}

libs="GoogleTest and libvterm are looked for by CMake, which names them if they are missing."
expect "every build command there" 0 "" "$(host full cmake c++ ninja)" build
expect "clang++ and make will do" 0 "" "$(host clang cmake clang++ make)"
expect "nothing there" 1 "Missing, and needed to build:
  cmake
  a C++20 compiler (c++, g++ or clang++)
  ninja or make" "$(host empty)" build
expect "only the compiler missing" 1 "Missing, and needed to build:
  a C++20 compiler (c++, g++ or clang++)" "$(host nocxx cmake make)" build
CXX_FOR_CASE="mycxx -std=c++20" expect "the compiler that CXX names" 0 "" "$(host cxx cmake mycxx ninja)"
expect "test tools absent: their tests skip" 0 "Not found: mandoc lintian dpkg-deb dpkg-shlibdeps file systemd-analyze jq npm chromium; the tests that need them are skipped.
$libs" "$(host test cmake c++ ninja)" build test
expect "test tools there" 0 "$libs" "$(host testfull cmake c++ ninja mandoc lintian dpkg-deb dpkg-shlibdeps file systemd-analyze jq npm chromium)" test
expect "package tools absent" 1 "Missing, and needed to build:
  dpkg-deb
  dpkg-shlibdeps
  file" "$(host package cmake c++ ninja)" package
expect "Debian packages cannot be checked without dpkg" 0 \
  "No dpkg-query here to check for clang; make sure they are installed." "$(host extra cmake c++ ninja)" clang

# A Debian host where libvterm-dev and mandoc are not installed and ninja is missing.
debian=$(host debian cmake g++ make)
cat >"$debian/dpkg-query" <<'STUB'
#!/bin/sh
case "$3" in libvterm-dev|mandoc) exit 1 ;; esac
printf 'install ok installed'
STUB
# apt-get says a lot and succeeds; while $work/locked holds a number above 0, it fails as
# when another apt holds the lock of the package lists, counting the number down. sleep
# only notes that it was called.
cat >"$debian/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >>"$work/apt.log"
n=0
[ -f "$work/locked" ] && read -r n <"$work/locked"
if [ "\$n" -gt 0 ]; then
  echo \$((n - 1)) >"$work/locked"
  echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get)"
  exit 100
fi
echo "Reading package lists..."
echo "Setting up mandoc ..."
STUB
printf '#!/bin/sh\necho "sleep $*" >>"%s/apt.log"\n' "$work" >"$debian/sleep"
chmod +x "$debian/dpkg-query" "$debian/apt-get" "$debian/sleep"
expect "Debian: the build's packages are there" 0 "" "$debian" build
if [[ $EUID -eq 0 ]]; then
  expect "Debian, as root: installs what is missing, once, without apt's words" 0 "Installing libvterm-dev mandoc" \
    "$debian" build test package
  update="apt-get -o DPkg::Lock::Timeout=600 update -q"
  install="apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends libvterm-dev mandoc"
  log=$(cat "$work/apt.log")
  [[ $log == "$update"$'\n'"$install" ]] || { echo "FAIL: apt-get was run as: $log"; failures=$((failures + 1)); }
  rm "$work/apt.log"
  echo 2 >"$work/locked"
  expect "Debian, as root, the lock held: waits for it" 0 "Installing libvterm-dev mandoc
Waiting for the package manager's lock, which another apt or dpkg holds" "$debian" test
  log=$(cat "$work/apt.log")
  want="$update"$'\n'"sleep 5"$'\n'"$update"$'\n'"sleep 5"$'\n'"$update"$'\n'"$install"
  [[ $log == "$want" ]] || { echo "FAIL: with the lock held, apt-get was run as: $log"; failures=$((failures + 1)); }
  echo 1000 >"$work/locked"
  expect "Debian, as root, the lock held for good: gives up after ten minutes, with apt's words" 1 \
    "Installing libvterm-dev mandoc
Waiting for the package manager's lock, which another apt or dpkg holds
E: Could not get lock /var/lib/apt/lists/lock. It is held by process 7 (apt-get)
apt-get update -q failed" "$debian" test
  # A fresh Debian has no npm: the tests' packages bring it, for the W3C checker.
  nonpm=$(host nonpm cmake g++ make)
  printf '#!/bin/sh\n[ "$3" = npm ] && exit 1\nprintf "install ok installed"\n' >"$nonpm/dpkg-query"
  cp "$debian/apt-get" "$debian/sleep" "$nonpm/"
  chmod +x "$nonpm/dpkg-query"
  rm -f "$work/apt.log" "$work/locked"
  expect "Debian without npm, as root: the tests' packages install it" 0 "Installing npm" "$nonpm" build test
  grep -qx "apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends npm" "$work/apt.log" ||
    { echo "FAIL: npm was not installed: $(cat "$work/apt.log")"; failures=$((failures + 1)); }
  expect "Debian without npm: the build alone does not want it" 0 "" "$nonpm" build
  # A Node.js of NodeSource's brings its own npm, which Debian's npm package conflicts with.
  nodesource=$(host nodesource cmake g++ make npm)
  cp "$nonpm/dpkg-query" "$nonpm/apt-get" "$nonpm/sleep" "$nodesource/"
  rm -f "$work/apt.log"
  expect "Debian with an npm of its Node.js's: Debian's npm is not asked for" 0 "" "$nodesource" build test
  [[ ! -s "$work/apt.log" ]] || { echo "FAIL: apt-get was run: $(cat "$work/apt.log")"; failures=$((failures + 1)); }
else
  expect "Debian, not root: names the command" 1 "These Debian packages are missing; install them with:
  sudo apt-get install libvterm-dev mandoc" "$debian" build test package
fi

[[ $failures -eq 0 ]] || exit 1
echo "tools/deps.sh: every case as expected"
