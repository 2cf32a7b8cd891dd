#!/usr/bin/env bash
# A folder dragged onto the list from another program that offers a copy, a move and a link and
# proposes the move, as a file manager does within one disk: the list must answer a copy (a
# link when no copy is offered), never the move after which the source may delete the folder.
# The drag source is a program of the test's own that records the answer it got.
# Usage: drop_action.sh LEDGERLY DRAG_SOURCE
set -euo pipefail

ledgerly=$1
drag_source=$2
source "$(dirname "$0")/x11_session.sh"

folder="$work/tree/dragged"
mkdir -p "$folder"
start_app
# Two spots on the list, in window coordinates (its place in the layout, twips / 15).
list_spots=("40 30" "90 40")

out="$work/source.out"
said() { grep -qE "$1" "$out"; }
# Moves the pointer to and fro over the list until the list has answered the drag.
answered_over_list() {
  local spot=${list_spots[$((SECONDS % 2))]}
  # shellcheck disable=SC2086
  xdotool mousemove --window "$wid" $spot
  said '^action (copy|move|link)$'
}

# drag ACTION...: drags the folder onto the list from a new source offering those actions;
# leaves the action of the drop in `dropped`.
drag() {
  "$drag_source" "$folder" "$@" >"$out" 2>>"$work/source.err" &
  local source=$! source_wid
  background+=("$source")
  source_wid=$(wait_for_window '^drag source$')
  xdotool mousemove --window "$source_wid" 100 50 mousedown 1
  wait_until "$window_deadline" said '^dragging$' || fail "the drag did not start"
  wait_until "$window_deadline" answered_over_list || fail "the list never answered ($*)"
  xdotool mouseup 1
  wait_until "$window_deadline" said '^result ' || fail "the drag did not end ($*)"
  wait "$source" || fail "the drag source ended with status $?: $(cat "$work/source.err")"
  dropped=$(sed -n 's/^result //p' "$out")
}

drag copy move link
[ "$dropped" = copy ] || fail "offered copy, move and link (move proposed), the list answered $dropped"
drag move link
[ "$dropped" = link ] || fail "offered move and link (move proposed), the list answered $dropped"
echo "ok: the drops were a copy and a link, never a move"
