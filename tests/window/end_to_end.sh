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

for tool in xvfb-run xauth xdotool xclip xclipboard; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (Debian: apt-get install xvfb xauth xdotool xclip x11-apps)"
    exit 77
  fi
done

if [ -z "${LEDGERLY_UNDER_XVFB:-}" ]; then
  LEDGERLY_UNDER_XVFB=1 exec xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$@"
fi

work=$(mktemp -d)
app=
manager=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The file dialog keeps its settings and sockets here.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

folder="$work/tree/データ 2024"
mkdir -p "$folder/a/b" "$folder/空のフォルダ" "$folder/B"
printf hello >"$folder/top.txt"
head -c 5000 /dev/zero >"$folder/a/b/deep.bin"
printf x >"$folder/B/日本語の名前.txt"
: >"$folder/B/say \"hi\".txt"

# Button centres in window coordinates, from the layout (twips / 15, plus the panel offset).
add_folder=(192 19)
start=(333 19)
quit=(451 19)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
wait_for_window() {
  timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -1 ||
    fail "no window named $1"
}
wait_window_gone() {
  local tries=600
  while xdotool search --onlyvisible --name "$1" >/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "window $1 did not close"
    sleep 0.05
  done
}
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
# A click that comes while Qt still counts a just-closed dialog as modal is dropped, so click
# again until the window the click opens is there. A second click is harmless: while a run
# goes on it meets an empty spot of the progress panel, while a box is up it is blocked.
click_until_window() {
  local x=$1 y=$2 name=$3 tries
  for tries in 1 2 3 4 5; do
    click "$x" "$y"
    if timeout 3 xdotool search --sync --onlyvisible --name "$name" >/dev/null; then return; fi
  done
  fail "no window named $name"
}
comparable() {
  sed -e 's/^\(Date and Time : \).*$/\1/' -e 's/^\(Free Disk Space : \).*$/\1/'
}

quit_app() {
  local tries
  for tries in 1 2 3 4 5; do
    click "${quit[@]}"
    if timeout 3 tail --pid="$app" -f /dev/null; then return; fi
  done
  fail "Quit did not end the program"
}

# One session: start, list the folder, read the clipboard while the message is up, Quit.
run_session() {
  "$ledgerly" &
  app=$!
  wid=$(wait_for_window '^Ledgerly Ver 2\.7$')
  click_until_window "${add_folder[@]}" '^フォルダを選択してください$'
  # Typed Japanese characters get lost now and then; pasting the path is exact.
  printf %s "$folder" | xclip -selection clipboard -i
  xdotool key ctrl+a ctrl+v Return
  wait_window_gone '^フォルダを選択してください$'
  click_until_window "${start[@]}" '^Ledgerly$'
  xclip -o -selection clipboard >"$work/while-running.txt"
  xdotool key Return
  wait_window_gone '^Ledgerly$'
  quit_app
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "ledgerly ended with status $status"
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
manager=$!
timeout 30 xdotool search --sync --class '^XClipboard$' >/dev/null || fail "xclipboard did not start"
run_session
xclip -o -selection clipboard 2>/dev/null | comparable >"$work/after-quit.txt" || true
cmp -s "$work/expected.txt" "$work/after-quit.txt" ||
  fail "with a clipboard manager running, the listing was gone after Quit"
echo "ok: with a clipboard manager the listing stays after Quit"
