#!/usr/bin/env bash
# The close box ends the real program at once while a disk holds one of its readings, under a
# real X server: the run's reading of a folder waits on a FUSE file system of the test's own
# (held_fs) that never answers it, and the program is gone all the same, with status 0; the
# reading ends because the program went.
# Usage: close_while_held.sh LEDGERLY HELD_FS X11_CLOSE
set -euo pipefail

real_ledgerly=$1
held_fs=$2
x11_close=$3
ledgerly=$real_ledgerly
source "$(dirname "$0")/x11_session.sh"

probe=0
"$held_fs" --probe "$work/probe" || probe=$?
if [ "$probe" -eq 77 ]; then
  echo "SKIP: FUSE cannot be used here"
  exit 77
fi
[ "$probe" -eq 0 ] || fail "held_fs --probe ended with status $probe"

# The program runs as held_fs's child, which serves the file system mounted on $mnt.
mnt="$work/mnt"
status="$work/held-status"
ledgerly="$work/ledgerly-on-held-fs"
printf '#!/bin/sh\nexec "%s" "%s" "%s" "%s"\n' "$held_fs" "$mnt" "$status" "$real_ledgerly" \
  >"$ledgerly"
chmod +x "$ledgerly"

reading_held() { [ "$(cat "$status" 2>/dev/null)" = held ]; }

start_app
add_folder "$mnt"
# A click that comes while Qt still counts the just-closed browser as modal is dropped: Start is
# clicked again until the run reads the held folder. Once the run goes on the click meets the
# progress panel where nothing lies.
deadline=$((SECONDS + run_deadline))
until click "${start[@]}" && wait_until 5 reading_held; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the run's reading of the held folder never came"
done
closed_at=$(date +%s%N)
"$x11_close" "$wid" || fail "x11_close could not send the close"
app_gone() { ! kill -0 "$app" 2>/dev/null || [ "$(ps -o stat= -p "$app")" = Z ]; }
wait_until "$window_deadline" app_gone || fail "ledgerly did not end while the reading was held"
gone_ms=$((($(date +%s%N) - closed_at) / 1000000))
wait_app_exit
[ "$(cat "$status")" = interrupted ] ||
  fail "the held reading ended as $(cat "$status"), not by the program's going"
echo "ok: closed while a reading was held, the program was gone after ${gone_ms} ms with status 0"
