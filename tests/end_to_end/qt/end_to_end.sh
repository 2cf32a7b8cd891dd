#!/usr/bin/env bash
# Drives the real window as a user would, under a real X server: Add Folder, paste the folder
# into the browser, Start, then another process reads the clipboard while the closing message
# is up, and it must hold what ledgerly-list writes for the same folder (the lines that differ
# between two runs aside). Then Quit. A second round runs a clipboard manager and checks that
# the listing is still there after Quit.
# Usage: end_to_end.sh LEDGERLY LEDGERLY_LIST
set -euo pipefail

ledgerly=$1
ledgerly_list=$2
extra_tools=(xclipboard)
source "$(dirname "$0")/x11_session.sh"

folder="$work/tree/データ 2024"
mkdir -p "$folder/a/b" "$folder/空のフォルダ" "$folder/B"
printf hello >"$folder/top.txt"
head -c 5000 /dev/zero >"$folder/a/b/deep.bin"
printf x >"$folder/B/日本語の名前.txt"
: >"$folder/B/say \"hi\".txt"

# One session: start, list the folder, read the clipboard while the message is up, Quit.
run_session() {
  start_app
  add_folder "$folder"
  click_until_window "${start[@]}" "$message_title" "$run_deadline"
  xclip -o -selection clipboard >"$work/while-running.txt"
  keys_to_window "$message_title" Return
  wait_window_gone "$message_title"
  quit_app
}

"$ledgerly_list" "$folder/" | comparable >"$work/expected.txt"
grep -q 'deep.bin' "$work/expected.txt" || fail "ledgerly-list gave no listing"

run_session
comparable <"$work/while-running.txt" >"$work/got.txt"
cmp "$work/expected.txt" "$work/got.txt" || {
  diff "$work/expected.txt" "$work/got.txt" | cat -A | head -40
  fail "the clipboard differs from ledgerly-list's output"
}
echo "ok: the clipboard holds ledgerly-list's text"

xclipboard -iconic &
background+=($!)
await_window "$window_deadline" --class '^XClipboard$' >/dev/null || fail "xclipboard did not start"
run_session
xclip -o -selection clipboard 2>/dev/null | comparable >"$work/after-quit.txt" || true
cmp -s "$work/expected.txt" "$work/after-quit.txt" ||
  fail "with a clipboard manager running, the listing was gone after Quit"
echo "ok: with a clipboard manager the listing stays after Quit"
