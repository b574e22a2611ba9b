#!/usr/bin/env bash
# The version that project() gives is the one the documents write out: every version
# written after a program's or the package's name in the man pages, the README and the
# zips' README (the pages' headers, --version's answer, the names of the .deb and of the
# zips), and each of those places is there. veldrin's banner "Veldrin v1.1" is a title,
# not a version, and is not looked at.
#   version_test.sh <version> <source folder>
set -uo pipefail
version=$1 src=$2
failures=0

# expect <file> <what> <text>: the file holds the text.
expect() {
  grep -qF -- "$3" "$src/$1" || { echo "FAIL: $1 does not name $2 as: $3"; failures=$((failures + 1)); }
}

for file in man/veldrin.1 man/marbeck.1 README.md windows/README.TXT; do
  # A name, a blank or - or _, and a number with at least one dot.
  while IFS= read -r found; do
    [[ ${found#*[ _-]} == "$version" ]] && continue
    echo "FAIL: $file names version '$found'; project() says $version"
    failures=$((failures + 1))
  done < <(grep -oiE '(veldrin|marbeck)[ _-][0-9]+(\.[0-9]+)+' "$src/$file")
done

for page in veldrin marbeck; do
  expect man/$page.1 "the package in the page's header" ".ds doc-volume-operating-system veldrin-marbeck $version"
  expect man/$page.1 "the package at the page's foot" ".ds doc-default-operating-system veldrin-marbeck $version"
  expect man/$page.1 "the answer to --version" "$page $version"
  expect README.md "the answer to $page --version" "\"$page $version\""
done
expect README.md "the Debian package" "veldrin-marbeck_${version}_amd64.deb"
expect README.md "the Windows zips" "veldrin-marbeck-$version-win64.zip"

# The changelog's newest entry is this version's, and the man pages are dated as it is.
[[ $(head -n 1 "$src/packaging/changelog.in") == *"(@PROJECT_VERSION@)"* ]] ||
  { echo "FAIL: the changelog's first entry is not the version project() gives"; failures=$((failures + 1)); }
released=$(sed -n 's/^ -- .*>  //p' "$src/packaging/changelog.in" | head -n 1)
released=$(LC_ALL=C date -u -d "$released" '+%B %-d, %Y')
for page in veldrin marbeck; do
  expect man/$page.1 "the date of the changelog's newest entry" ".Dd $released"
done

[[ $failures -eq 0 ]] || exit 1
echo "the man pages and the README name version $version, as project() does"
