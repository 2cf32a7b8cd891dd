#!/usr/bin/env bash
# ledgerly.exe as a user drives it: started, two folders added through the folder browser
# (the keyboard focus kept where a dialog keeps it), Start, the clipboard read by a second
# Windows program while the closing message is up and compared with what ledgerly-list.exe
# writes for the same folders, OK, Quit. The listing is handed to the system only when asked
# for, so it is read again once the program has ended: after Quit, after the close box, after
# the session's end. Runs in the X server and Wine prefix of x_and_prefix.sh.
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
"$wine_run" "$drive" clipboard "$work/after-quit.txt" || fail "reading the clipboard after Quit"
cmp -s "$work/clipboard.txt" "$work/after-quit.txt" ||
  fail "after Quit the clipboard holds $(head -c 200 "$work/after-quit.txt"), not the listing"

# The list is sorted: "other" comes before "tree".
"$wine_run" "$list_exe" "$(windows_path "$work/other")" "$(windows_path "$work/tree")" \
  >"$work/expected.txt" || fail "ledgerly-list.exe gave status $?"
grep -q '夏休み' "$work/expected.txt" || fail "ledgerly-list.exe did not list the Japanese names"
if ! diff <(comparable "$work/expected.txt") <(comparable "$work/clipboard.txt") >"$work/diff"; then
  fail "the clipboard differs from ledgerly-list.exe's listing:
$(head -n 40 "$work/diff")"
fi
echo "ok: the clipboard holds what ledgerly-list.exe writes for the two folders, in the list's order"

# The other ways the program ends after a run, the clipboard unread until it has: each lists a
# folder of its own, so that a listing left from before cannot pass for its own.
for way in quit close end-session; do
  mkdir -p "$work/$way"
  printf 'z' >"$work/$way/$way.txt"
  "$wine_run" "$app_exe" &
  app=$!
  "$wine_run" "$drive" add "$(windows_path "$work/$way")" || fail "$way: adding the folder"
  "$wine_run" "$drive" start || fail "$way: Start"
  "$wine_run" "$drive" dismiss || fail "$way: dismissing the closing message"
  "$wine_run" "$drive" "$way" || fail "$way: the program did not end"
  # Ended by the system, the program has no status of its own to give.
  wait "$app" || [ "$way" = end-session ] || fail "$way: ledgerly.exe ended with status $?"
  app=
  "$wine_run" "$drive" clipboard "$work/$way-after.txt" || fail "$way: reading the clipboard"
  "$wine_run" "$list_exe" "$(windows_path "$work/$way")" >"$work/$way-expected.txt" ||
    fail "$way: ledgerly-list.exe gave status $?"
  diff <(comparable "$work/$way-expected.txt") <(comparable "$work/$way-after.txt") >/dev/null ||
    fail "after $way the clipboard holds $(head -c 300 "$work/$way-after.txt"), not the listing"
done
echo "ok: the listing stays on the clipboard once the program has ended (Quit, close box, session's end)"
