#!/usr/bin/env bash
# A listing of some 150 MB goes from the real window to another program intact. Texts that
# large leave the X server's single-request size behind and travel in pieces (the INCR
# protocol), and the window holds the text in several forms while it does. The tree has long
# names, so that the listing is large with a few hundred thousand files. xclip reads the
# clipboard while the closing message is up; its text must be ledgerly-list's for the same
# folder, byte for byte (the lines that differ between two runs aside). Sizes and hashes are
# compared, never the texts printed.
# Usage: large_listing.sh LEDGERLY LEDGERLY_LIST LONG_LINE_TREE
set -euo pipefail

ledgerly=$1
ledgerly_list=$2
long_line_tree=$3
source "$(dirname "$0")/x11_session.sh"

folder="$work/tree"
"$long_line_tree" "$folder" 240 1000 || fail "long_line_tree could not make the tree"

"$ledgerly_list" "$folder/" 2>/dev/null | comparable >"$work/expected.txt"
expected_size=$(stat -c %s "$work/expected.txt")
[ "$expected_size" -ge 150000000 ] || fail "the listing has only $expected_size bytes"

start_app
add_folder "$folder"
# The run takes a while: clicks that land on the progress panel meanwhile are harmless.
click_until_window "${start[@]}" "$message_title" "$run_deadline"
xclip -o -selection clipboard | comparable >"$work/got.txt"
peak=$(awk '/^VmHWM/ {print $2, $3}' "/proc/$app/status")
keys_to_window "$message_title" Return
wait_window_gone "$message_title"
quit_app

got_size=$(stat -c %s "$work/got.txt")
expected_hash=$(sha256sum <"$work/expected.txt" | cut -d' ' -f1)
got_hash=$(sha256sum <"$work/got.txt" | cut -d' ' -f1)
echo "ledgerly-list: $expected_size bytes, sha256 $expected_hash"
echo "clipboard:     $got_size bytes, sha256 $got_hash"
echo "ledgerly's peak resident memory: $peak"
if [ "$expected_hash" != "$got_hash" ]; then
  cmp "$work/expected.txt" "$work/got.txt" 2>&1 | cut -c1-200 >&2 || true
  fail "the clipboard differs from ledgerly-list's output"
fi
echo "ok: the $got_size-byte listing arrived intact"
