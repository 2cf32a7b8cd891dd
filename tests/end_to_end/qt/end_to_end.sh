#!/usr/bin/env bash
# Drives the real window as a user would, under a real X server: Add Folder, paste the folder
# into the browser, Start, then another process reads the clipboard while the closing message
# is up, and it must hold what ledgerly-list writes for the same folder (the lines that differ
# between two runs aside), under each name X11 gives plain text. Then Quit. A second round runs
# a clipboard manager and checks that the listing is still there after Quit.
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

# One session: start, list the folder, read the clipboard while the message is up (as UTF-8,
# as a paste asks for it, and, given "all", as the other targets of plain text, which a
# clipboard manager that took the text over may not offer), Quit.
targets=(text/plain STRING TEXT)
run_session() {
  local target
  start_app
  add_folder "$folder"
  click_until_window "${start[@]}" "$message_title" "$run_deadline"
  xclip -o -selection clipboard >"$work/while-running.txt"
  if [ "${1:-}" = all ]; then
    for target in "${targets[@]}"; do
      xclip -o -selection clipboard -t "$target" >"$work/while-running.${target//\//-}.txt"
    done
  fi
  keys_to_window "$message_title" Return
  wait_window_gone "$message_title"
  quit_app
}

"$ledgerly_list" "$folder/" | comparable >"$work/expected.txt"
grep -q 'deep.bin' "$work/expected.txt" || fail "ledgerly-list gave no listing"

run_session all
comparable <"$work/while-running.txt" >"$work/got.txt"
cmp "$work/expected.txt" "$work/got.txt" || {
  diff "$work/expected.txt" "$work/got.txt" | cat -A | head -40
  fail "the clipboard differs from ledgerly-list's output"
}
echo "ok: the clipboard holds ledgerly-list's text"

# STRING and TEXT are Latin-1: each character beyond it comes as "?" (the tree has none beyond
# the Basic Multilingual Plane, which would come as two).
perl -CI -pe 's/[^\x00-\xFF]/?/g' <"$work/expected.txt" >"$work/expected-latin1.txt"
for target in "${targets[@]}"; do
  expected="$work/expected.txt"
  [ "$target" = text/plain ] || expected="$work/expected-latin1.txt"
  LC_ALL=C comparable <"$work/while-running.${target//\//-}.txt" >"$work/got-target.txt"
  cmp "$expected" "$work/got-target.txt" || {
    diff "$expected" "$work/got-target.txt" | cat -A | head -40
    fail "the clipboard's $target differs from ledgerly-list's output"
  }
done
echo "ok: the clipboard gives the same text as ${targets[*]}"

xclipboard -iconic &
background+=($!)
await_window "$window_deadline" --class '^XClipboard$' >/dev/null || fail "xclipboard did not start"
run_session
xclip -o -selection clipboard 2>/dev/null | comparable >"$work/after-quit.txt" || true
cmp -s "$work/expected.txt" "$work/after-quit.txt" ||
  fail "with a clipboard manager running, the listing was gone after Quit"
echo "ok: with a clipboard manager the listing stays after Quit"
