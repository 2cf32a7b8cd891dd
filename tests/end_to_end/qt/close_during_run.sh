#!/usr/bin/env bash
# Closing the real window as a window manager's close box does, under a real X server. During a
# run the close ends the run and the program: no message, status 0, and no listing on the
# clipboard, which a clipboard manager would have kept. While the closing message is up the
# close is refused, as for any window behind a modal box: the listing stays on the clipboard
# and the program goes on until Quit.
# Usage: close_during_run.sh LEDGERLY LEDGERLY_LIST LONG_LINE_TREE X11_CLOSE STOP_WHEN_OPEN
set -euo pipefail

ledgerly=$1
ledgerly_list=$2
long_line_tree=$3
x11_close=$4
stop_when_open=$5
extra_tools=(xclipboard)
source "$(dirname "$0")/x11_session.sh"

xclipboard -iconic &
manager=$!
background+=("$manager")
await_window "$window_deadline" --class '^XClipboard$' >/dev/null || fail "xclipboard did not start"

# Long enough to list that the close surely comes while the run goes on.
big="$work/big"
"$long_line_tree" "$big" 40 1000 || fail "long_line_tree could not make the tree"
small="$work/small/データ"
mkdir -p "$small/a"
printf hello >"$small/a/top.txt"

start_app
add_folder "$big"
# The close must come while the run goes on, however fast the machine: the program is stopped
# (SIGSTOP) at a moment it holds a descriptor of the tree: of the start folder, which it holds
# from the start of the entry to its end, or of a folder below it. It does so only inside the
# run's listing, before the put; the close waits in its queue until the program goes on.
# A run that ends before it is caught is told, and its listing stays with the clipboard
# manager: the message is dismissed and another text put in the listing's place, so that a
# listing found on the clipboard at the end can only be the caught run's. A click that comes
# while Qt still counts the just-closed browser as modal is dropped: Start is clicked again.
# The watch begins before the click: the run can be over by the time xdotool has returned.
deadline=$((SECONDS + run_deadline))
for (( ; ; )); do
  "$stop_when_open" "$app" "$big" 5 &
  watcher=$!
  background+=("$watcher")
  click "${start[@]}"
  if wait "$watcher"; then break; fi
  [ "$SECONDS" -lt "$deadline" ] || fail "Start did not begin a run that could be caught"
  if window_shown "$message_title"; then
    keys_to_window "$message_title" Return
    wait_window_gone "$message_title"
    offer_text "not the listing"
  fi
done
"$x11_close" "$wid" || fail "x11_close could not send the close"
kill -CONT "$app"
# A message would wait for a click, and the program with it.
wait_app_exit "$run_deadline"
! xclip -o -selection clipboard 2>/dev/null | grep 'Date and Time' >/dev/null ||
  fail "the listing is on the clipboard"
echo "ok: closed during a run, the program ended at once with status 0 and no message"

# xclipboard puts its older text back when it finds the clipboard cleared, and now and then
# that lands after the listing: without it the listing stays for certain.
kill "$manager"
wait "$manager" 2>/dev/null || true
"$ledgerly_list" "$small/" 2>/dev/null | comparable >"$work/expected.txt"
start_app
add_folder "$small"
click_until_window "${start[@]}" "$message_title" "$run_deadline"
"$x11_close" "$wid" || fail "x11_close could not send the close"
# The close is handled before the key that follows it.
keys_to_window "$message_title" Return
wait_window_gone "$message_title"
window_shown "$main_title" || fail "the window went although the message was up"
xclip -o -selection clipboard | comparable >"$work/got.txt"
cmp -s "$work/expected.txt" "$work/got.txt" || fail "the listing is not on the clipboard"
quit_app
echo "ok: a close while the closing message was up was refused; the listing stayed"
