#!/usr/bin/env bash
# A packager's configure, on a machine without the test libraries (their lookups hidden as
# CI's plain build hides them): it succeeds, says in one line that the tests are left out
# and why, and keeps the build type it is given, an empty one too (Debian's debhelper gives
# "None"); with none given the build is Release.
#   packager_configure_test.sh <source folder> <scratch folder>
set -euo pipefail
src=$1 scratch=$2
source "$src/packaging/testlib.sh"
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_Libvterm=ON)

# configure <folder> <options>...: configures a new folder; its output is in <folder>.log.
configure() {
  local dir=$scratch/$1
  shift
  env -u CMAKE_BUILD_TYPE cmake -S "$src" -B "$dir" "${hidden[@]}" "$@" >"$dir.log" 2>&1 ||
    { cat "$dir.log"; fail "cmake $* failed"; }
}
build_type() { sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$scratch/$1/CMakeCache.txt"; }

configure none -DCMAKE_BUILD_TYPE=None
[[ $(build_type none) == None ]] || fail "CMAKE_BUILD_TYPE=None became '$(build_type none)'"
said=$(grep -F -- '-- The tests' "$scratch/none.log" || true)
want="-- The tests are left out: GoogleTest (libgtest-dev) and libvterm (libvterm-dev) not found; -DBUILD_TESTS=ON requires them"
[[ $said == "$want" ]] || fail "about the tests, the configure said: $said"
[[ ! -e $scratch/none/CTestTestfile.cmake ]] || fail "tests were made without their libraries"

configure empty -DCMAKE_BUILD_TYPE=
[[ -z $(build_type empty) ]] || fail "an empty CMAKE_BUILD_TYPE became '$(build_type empty)'"
configure default
[[ $(build_type default) == Release ]] || fail "without a build type the build is '$(build_type default)'"
echo "a packager's configure: tests left out in one line, the build type kept"
