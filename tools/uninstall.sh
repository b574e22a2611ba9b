#!/usr/bin/env bash
# Removes what `make install` installs under <root> (DESTDIR followed by PREFIX): the files
# that packaging/installed_files.txt lists, which the install test holds to what the
# install rules put there, and then our own documentation folder once it is empty. Shared
# folders (bin, the man pages') stay, and so does anything else in them. It works from the
# list rather than from build/install_manifest.txt, which names the paths of the last
# install without its DESTDIR and so would remove the installed package's files after a
# staged install.
#   tools/uninstall.sh <root>
set -euo pipefail
root=${1:-}
if [[ $root != /* ]]; then
  echo "uninstall: PREFIX (with DESTDIR before it) must be an absolute folder, not '$root'" >&2
  exit 1
fi
root=${root%/}
list="$(cd "$(dirname "$0")/.." && pwd)/packaging/installed_files.txt"
removed=0
while IFS= read -r file; do
  [[ -n $file ]] || continue
  if [[ -e $root/$file || -L $root/$file ]]; then
    rm -f -- "$root/$file"
    echo "removed $root/$file"
    removed=$((removed + 1))
  fi
done <"$list"
doc=$root/share/doc/veldrin-marbeck
if [[ -d $doc ]]; then
  # The deepest folders first; one that holds something else stays, with its parents.
  find "$doc" -depth -type d -empty -delete
fi
[[ $removed -gt 0 ]] || echo "uninstall: nothing of veldrin-marbeck was installed under $root"
