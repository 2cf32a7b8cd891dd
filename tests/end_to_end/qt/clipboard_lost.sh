#!/usr/bin/env bash
# When the text cannot be put on the clipboard the window must not say it was. Under a real X
# server another client destroys the window through which the program owns the clipboard, so
# that no put can take: after Start the clipboard has no owner, the closing message is the one
# box titled "Ledgerly" (its text is checked by the in-process tests), and the program goes on
# and ends with status 0.
# Usage: clipboard_lost.sh LEDGERLY
set -euo pipefail

ledgerly=$1
source "$(dirname "$0")/x11_session.sh"

folder="$work/tree/データ"
mkdir -p "$folder/a"
printf hello >"$folder/a/top.txt"

start_app
add_folder "$folder"
kill "$offer"
wait "$offer" 2>/dev/null || true
owner=$(find_windows --name '^Qt Selection Owner for ') || true
owner=${owner%%$'\n'*}
[ -n "$owner" ] || fail "no selection owner window of ledgerly"
xdotool windowclose "$owner"
click_until_window "${start[@]}" "$message_title" "$run_deadline"
[ "$(find_windows --onlyvisible --name "$message_title" | wc -l)" -eq 1 ] ||
  fail "more than one message is up"
! xclip -o -selection clipboard >/dev/null 2>&1 || fail "the clipboard has an owner"
keys_to_window "$message_title" Return
wait_window_gone "$message_title"
window_shown "$main_title" || fail "the window went"
quit_app
echo "ok: the lost clipboard was told, and the program went on"
