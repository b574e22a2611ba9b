#!/usr/bin/env bash
# Removes what `make install` installs under PREFIX inside DESTDIR: the files that
# packaging/installed_files.txt lists, which the install test holds to what the install
# rules put there, and then our own documentation folder once it is empty. Without DESTDIR
# the shared folders (bin, the man pages') stay, and so does anything else in them; with
# DESTDIR, a stage that `make install` made, every folder on the way to our files that is
# left empty goes too, up to DESTDIR itself, which stays. It works from the list rather
# than from build/install_manifest.txt, which names the paths of the last install without
# its DESTDIR and so would remove the installed package's files after a staged install.
#   tools/uninstall.sh <PREFIX> [<DESTDIR>]
set -euo pipefail
prefix=${1:-} destdir=${2:-}
if [[ $prefix != /* ]]; then
  echo "uninstall: PREFIX must be an absolute folder, not '$prefix'" >&2
  exit 1
fi
destdir=${destdir%/}
root=$destdir${prefix%/}
list="$(cd "$(dirname "$0")/.." && pwd)/packaging/installed_files.txt"
files=()
while IFS= read -r file; do
  [[ -n $file ]] && files+=("$file")
done <"$list"

removed=0
for file in "${files[@]}"; do
  if [[ -e $root/$file || -L $root/$file ]]; then
    rm -f -- "$root/$file"
    echo "removed $root/$file"
    removed=$((removed + 1))
  fi
done
doc=$root/share/doc/veldrin-marbeck
if [[ -d $doc ]]; then
  # The deepest folders first; one that holds something else stays, with its parents.
  find "$doc" -depth -type d -empty -delete
fi
if [[ -n $destdir ]]; then
  # From each file's folder upwards, past those already gone, up to the first one that
  # holds something; the last file of a shared folder takes the folder with it.
  for file in "${files[@]}"; do
    folder=$(dirname "$root/$file")
    while [[ $folder == "$destdir"/* ]]; do
      [[ ! -e $folder ]] || rmdir -- "$folder" 2>/dev/null || break
      folder=$(dirname "$folder")
    done
  done
fi
[[ $removed -gt 0 ]] || echo "uninstall: nothing of veldrin-marbeck was installed under $root"
