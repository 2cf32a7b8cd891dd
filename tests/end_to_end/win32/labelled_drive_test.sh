#!/usr/bin/env bash
# ledgerly-list.exe on drive letters mapped in a Wine prefix of the test's own: D: on a folder
# that Wine gives the label DATA, E: on an empty folder (a drive root with no entries at all,
# not even "." and "..", which is listed, not reported unreadable). The prefix's drives are
# changed and its server restarted, so no other test may share it.
# Usage: labelled_drive_test.sh WINE_RUN LEDGERLY_LIST_EXE WORK_FOLDER
set -euo pipefail

wine_run=$1
exe=$2
work=$(mktemp -d "$3/labelled-drive.XXXXXX")
export LEDGERLY_WINEPREFIX=$work/prefix
cleanup() {
  "$wine_run" --stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$work/data/sub" "$work/empty"
printf 'DATA\n' >"$work/data/.windows-label"
printf '1234abcd\n' >"$work/data/.windows-serial"
printf 'hello' >"$work/data/sub/a.txt"

# Wine reads the drives and their labels when its server starts.
"$wine_run" --start
ln -s "$work/data" "$LEDGERLY_WINEPREFIX/dosdevices/d:"
ln -s "$work/empty" "$LEDGERLY_WINEPREFIX/dosdevices/e:"
"$wine_run" --stop
"$wine_run" --start

"$wine_run" "$exe" 'D:\' >"$work/txt.out" 2>"$work/txt.err" || fail "D: exit status $?: $(cat "$work/txt.err")"
grep -q $'\r\nVolume Name : DATA\r\n' <(tr -d '\0' <"$work/txt.out") ||
  fail "no 'Volume Name : DATA' in: $(head -c 300 "$work/txt.out")"
grep -q $'\r\nStarting Path : D:\\\\\r' "$work/txt.out" || fail "no 'Starting Path : D:\\'"

"$wine_run" "$exe" --csv --no-date --no-free 'D:\' >"$work/csv.out" 2>"$work/csv.err" ||
  fail "D: as CSV: exit status $?"
grep -qF '"DATA","           5","D:\sub\","a","txt"' "$work/csv.out" ||
  fail "no CSV line with \"DATA\" in: $(cat "$work/csv.out")"
echo "ok: D: has the label DATA, in the header and on each CSV line"

status=0
"$wine_run" "$exe" --no-free 'E:\' >"$work/empty.out" 2>"$work/empty.err" || status=$?
[ "$status" -eq 0 ] || fail "the empty drive root E: gave exit status $status: $(cat "$work/empty.err")"
grep -q 'cannot read' "$work/empty.err" && fail "the empty drive root E: was reported unreadable"
[ "$(tail -c 4 "$work/empty.out" | od -An -c | tr -d ' ')" = '\r\n\r\n' ] ||
  fail "the block of E: does not end with its header's empty line: $(od -c "$work/empty.out" | tail -3)"
echo "ok: the empty drive root E: is listed with no file lines and exit status 0"
