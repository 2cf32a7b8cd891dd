#!/usr/bin/env bash
# ledgerly.exe as a user drives it: started, two folders added through the folder browser
# (the keyboard focus kept where a dialog keeps it), Start, the clipboard read by a second
# Windows program while the closing message is up and compared with what ledgerly-list.exe
# writes for the same folders, OK, Quit. Runs in the X server and Wine prefix of
# x_and_prefix.sh.
# Usage: window_end_to_end.sh WINE_RUN LEDGERLY_EXE DRIVE_WINDOW_EXE LEDGERLY_LIST_EXE WORK
set -euo pipefail
wine_run=$1
app_exe=$2
drive=$3
list_exe=$4
work=$(mktemp -d "$5/window-end-to-end.XXXXXX")
app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# The listing without the lines that differ between two runs: the clock and the free space.
comparable() { sed -E 's/^(Date and Time|Free Disk Space) : .*$/\1 :/' "$1"; }

mkdir -p "$work/tree/写真 2024/夏休み" "$work/tree/a b" "$work/other"
printf 'hello' >"$work/tree/top.txt"
printf 'x' >"$work/tree/写真 2024/夏休み/IMG_0001.jpg"
printf '' >"$work/tree/a b/say 'hi' & more.txt"
printf 'y' >"$work/other/only.txt"

"$wine_run" "$app_exe" &
app=$!
# The keyboard focus as in a dialog: on the list at start, back on Add Folder once the folder
# browser has closed, on Start once the run's message is gone.
"$wine_run" "$drive" focus SysListView32 || fail "the focus at start"
"$wine_run" "$drive" add "$(windows_path "$work/tree")" || fail "adding the first folder"
"$wine_run" "$drive" focus "Add Folder" || fail "the focus after the folder browser"
"$wine_run" "$drive" add "$(windows_path "$work/other")" || fail "adding the second folder"
"$wine_run" "$drive" start "$(windows_path "$work/clipboard.txt")" || fail "Start"
"$wine_run" "$drive" dismiss || fail "dismissing the closing message"
"$wine_run" "$drive" focus Start || fail "the focus after the run"
"$wine_run" "$drive" quit || fail "Quit"
wait "$app" || fail "ledgerly.exe ended with status $?"
app=

# The list is sorted: "other" comes before "tree".
"$wine_run" "$list_exe" "$(windows_path "$work/other")" "$(windows_path "$work/tree")" \
  >"$work/expected.txt" || fail "ledgerly-list.exe gave status $?"
grep -q '夏休み' "$work/expected.txt" || fail "ledgerly-list.exe did not list the Japanese names"
if ! diff <(comparable "$work/expected.txt") <(comparable "$work/clipboard.txt") >"$work/diff"; then
  fail "the clipboard differs from ledgerly-list.exe's listing:
$(head -n 40 "$work/diff")"
fi
echo "ok: the clipboard holds what ledgerly-list.exe writes for the two folders, in the list's order"
