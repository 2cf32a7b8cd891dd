#!/usr/bin/env bash
# ledgerly.exe while a disk holds one of its readings, driven from a second program: the reading
# of the folder "held" waits on a FUSE file system of the test's own (held_fs, of the Linux
# build) that never answers it.
#   close  the close box while the run's reading is held;
#   stop   STOP while it is held gives both messages and the options panel back, and Start
#          starts a run again, which STOP ends the same way; then the close box. The driver
#          prints, for each run, how long the panel took to come back after the closing
#          message's OK (for the benchmark's notes; nothing here judges it).
# Either way the process is gone all the same, with status 0, and the reading ended because it
# went. Runs in the X server and Wine prefix of x_and_prefix.sh.
# Usage: held_read_end_to_end.sh close|stop WINE_RUN LEDGERLY_EXE DRIVE_WINDOW_EXE HELD_FS WORK
set -euo pipefail
mode=$1
wine_run=$2
app_exe=$3
drive=$4
held_fs=$5
work=$(mktemp -d "$6/held-read-end-to-end.XXXXXX")
held=
cleanup() {
  # held_fs takes its own program with it; the prefix's processes go with the prefix.
  [ -n "$held" ] && kill "$held" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "-- held_fs's status: $(cat "$status" 2>/dev/null || echo none)" >&2
  exit 1
}
skip() {
  echo "SKIP: $*"
  exit 77
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# Runs COMMAND... until it succeeds, for at most SECONDS; false when it never did.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
# Long enough for a loaded Wine on two busy cores. A reading held longer than held_fs's own
# deadline (two minutes) is let go and reported "expired", which fails the test all the same.
deadline=240

[ -x "$held_fs" ] || skip "$held_fs is missing: build the ci preset first"
probe=0
"$held_fs" --probe "$work/probe" || probe=$?
[ "$probe" -ne 77 ] || skip "FUSE cannot be used here"
[ "$probe" -eq 0 ] || fail "held_fs --probe ended with status $probe"

mnt=$work/mnt
status=$work/held-status

# Wine's server opens the files its programs read and hands them the descriptors: one started
# outside held_fs's mount namespace, as x_and_prefix.sh's was, would open the empty folder under
# the mount. So the prefix's server and services are started again inside, by held_fs's
# program, before ledgerly.exe; the driver, outside, talks to that server by its socket. The
# program writes ledgerly.exe's exit status once it has ended.
"$wine_run" --stop
inside='"$1" --start || exit 1
: >"$3/started"
status=0
"$1" "$2" || status=$?
echo "$status" >"$3/app-status"
exit "$status"'
"$held_fs" "$mnt" "$status" /bin/sh -c "$inside" sh "$wine_run" "$app_exe" "$work" &
held=$!

running() { kill -0 "$held" 2>/dev/null; }
started() { [ -e "$work/started" ] || ! running; }
wait_until "$deadline" started || fail "the Wine server did not start under held_fs"
if [ ! -e "$work/started" ]; then
  ended=0
  wait "$held" || ended=$?
  held=
  [ "$ended" -ne 77 ] || skip "FUSE cannot be used here"
  fail "held_fs ended with status $ended before the Wine server started"
fi

reading_held() { [ "$(cat "$status" 2>/dev/null)" = held ]; }
"$wine_run" "$drive" add "$(windows_path "$mnt")" || fail "adding the held file system's folder"
"$wine_run" "$drive" click Start || fail "Start"
wait_until "$deadline" reading_held || fail "the run's reading of the held folder never came"

# STEP (answer, or dismiss, which waits for the options panel and prints how long it took)
# on a message, whose text, as the driver wrote it, is checked against the one expected.
check_message() {
  "$wine_run" "$drive" "$1" "$(windows_path "$work/message.txt")" || fail "answering $3"
  [ "$(cat "$work/message.txt")" = "$2" ] || fail "$3 was \"$(cat "$work/message.txt")\""
}
# STOP while the reading is held: both messages, then the options panel and the focus on Start.
stop_both_messages() {
  "$wine_run" "$drive" click STOP || fail "STOP ($1)"
  check_message answer '処理を中断しました。' "the message of the stop ($1)"
  check_message dismiss $'ファイル名のリストを\r\nクリップ・ボードに転送しました。' \
    "the closing message ($1)"
  "$wine_run" "$drive" focus Start || fail "the options panel after the stop ($1)"
  reading_held || fail "the reading was no longer held after the stop ($1)"
}
if [ "$mode" = stop ]; then
  stop_both_messages "the first run"
  # Start works again. Under Wine the second run cannot list anything while the first reading
  # is held: Wine reads every folder of a process under one lock, which the held reading keeps
  # (so does the folder browser, which would wait as well). The second run waits for it, then,
  # and is stopped as the first was.
  "$wine_run" "$drive" click Start || fail "the second Start"
  stop_both_messages "the second run"
fi

# The time runs from the driver's start: its close waits until the window has gone, and a Wine
# program takes a while to end, by which time ledgerly.exe may well have ended too.
closed_at=$(date +%s%N)
"$wine_run" "$drive" close || fail "the close box"
app_gone() { [ -e "$work/app-status" ]; }
wait_until "$deadline" app_gone || fail "ledgerly.exe did not end while the reading was held"
gone_ms=$((($(date +%s%N) - closed_at) / 1000000))
[ "$(cat "$work/app-status")" = 0 ] ||
  fail "ledgerly.exe ended with status $(cat "$work/app-status")"
ended() { ! running; }
wait_until "$deadline" ended || fail "held_fs did not end after ledgerly.exe"
ended=0
wait "$held" || ended=$?
held=
[ "$(cat "$status")" = interrupted ] ||
  fail "the held reading ended as $(cat "$status"), not by the program's going"
[ "$ended" -eq 0 ] || fail "held_fs ended with status $ended"
echo "ok ($mode): closed while a reading was held, ledgerly.exe ended with status 0" \
  "${gone_ms} ms after the driver's close started"
