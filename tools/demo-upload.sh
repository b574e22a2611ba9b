#!/usr/bin/env bash
# The demo's upload between its two runs: one more file record at the end of a .DIR file,
# as the BBS adds one (a copy of its first file under another name). Needs only coreutils.
#   tools/demo-upload.sh <.DIR file>
set -euo pipefail
dir_file=$1
record=$(mktemp)
trap 'rm -f "$record"' EXIT
# Record 0 is the BBS's own; record 1 its first file, 146 bytes.
dd if="$dir_file" of="$record" bs=146 skip=1 count=1 status=none
# The file name: a length byte (10) and 12 bytes of room.
printf '\012UPLOAD.ZIP\000\000' | dd of="$record" bs=1 conv=notrunc status=none
cat "$record" >>"$dir_file"
echo "uploaded: UPLOAD.ZIP into $dir_file"
