#!/usr/bin/env bash
# Folders dragged onto the list from other programs, as file managers drag them: from a Qt
# program and from one that speaks the X drag protocol itself as GTK programs do, each naming
# the folder in a format file managers use, offering a copy, a move and a link (or a move and a
# link) and proposing the move, as a file manager does within one disk. The list must answer a
# copy (a link when no copy is offered), never the move after which the source may delete the
# folder, and every folder must be in the list: after Start the listing on the clipboard has a
# "Starting Path" line for each, in the list's order.
# Usage: drop_action.sh LEDGERLY QT_DRAG_SOURCE XDND_DRAG_SOURCE
set -euo pipefail

ledgerly=$1
declare -A sources=([qt]=$2 [xdnd]=$3)
source "$(dirname "$0")/x11_session.sh"

# source, format, the answer the list must give, and the actions offered.
cases=(
  "qt   urls  copy copy move link"
  "qt   kde   link move link"
  "qt   gnome copy copy move link"
  "xdnd urls  copy copy move link"
  "xdnd gnome link move link"
)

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

# drag SOURCE FOLDER FORMAT ACTION...: drags the folder onto the list from a new source
# program, which ends once the list is done with the drop; leaves the action of the drop in
# `dropped`.
drag() {
  local program=${sources[$1]} folder=$2 what="$1 source, $3, offering ${*:4}" source source_wid
  shift 2
  "$program" "$folder" "$@" >"$out" 2>>"$work/source.err" &
  source=$!
  background+=("$source")
  source_wid=$(wait_for_window '^drag source$')
  xdotool mousemove --window "$source_wid" 100 50 mousedown 1
  wait_until "$window_deadline" said '^dragging$' || fail "the drag did not start ($what)"
  wait_until "$window_deadline" answered_over_list || fail "the list never answered ($what)"
  xdotool mouseup 1
  wait_until "$window_deadline" said '^result ' || fail "the drag did not end ($what)"
  timeout "$window_deadline" tail --pid="$source" -f /dev/null ||
    fail "the drag source did not end: the list never finished the drop ($what)"
  wait "$source" || fail "the drag source ended with status $? ($what): $(cat "$work/source.err")"
  dropped=$(sed -n 's/^result //p' "$out")
}

expected=()
n=0
for c in "${cases[@]}"; do
  read -r from format answer actions <<<"$c"
  n=$((n + 1))
  folder="$work/tree/$n $from $format ドロップ"
  mkdir -p "$folder"
  expected+=("Starting Path : $folder/")
  # shellcheck disable=SC2086
  drag "$from" "$folder" "$format" $actions
  [ "$dropped" = "$answer" ] ||
    fail "$from source, $format, offering $actions (move proposed): the list answered $dropped"
done
echo "ok: every drop was a copy or a link, never a move"

click_until_window "${start[@]}" "$message_title" "$run_deadline"
xclip -o -selection clipboard >"$work/listing.txt"
keys_to_window "$message_title" Return
wait_window_gone "$message_title"
quit_app
got=$(grep '^Starting Path : ' "$work/listing.txt" | tr -d '\r')
want=$(printf '%s\n' "${expected[@]}")
[ "$got" = "$want" ] || fail "the list after the drops is not the folders dropped:
-- expected:
$want
-- listed:
$got"
echo "ok: the list holds every folder dropped, once"
