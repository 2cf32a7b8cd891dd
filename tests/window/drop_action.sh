#!/usr/bin/env bash
# A folder dragged onto the list from another program that offers a copy, a move and a link and
# proposes the move, as a file manager does within one disk: the list must answer a copy (a
# link when no copy is offered), never the move after which the source may delete the folder.
# The drag runs under an X server of this test's own, the drag source a program of its own.
# Usage: drop_action.sh LEDGERLY DRAG_SOURCE
set -euo pipefail

ledgerly=$1
drag_source=$2
for tool in Xvfb xauth xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (Debian: apt-get install xvfb xauth xdotool)"
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in ${pids[@]+"${pids[@]}"}; do kill "$pid" 2>/dev/null || true; done
  for pid in ${pids[@]+"${pids[@]}"}; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# wait_until SECONDS COMMAND...: true once COMMAND succeeds, false when the time is up first.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}

# An X server that picks a free display itself and tells its number once it takes clients,
# reachable only with this test's own cookie.
start_x_server() {
  local cookie xvfb
  cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  : >"$work/server.auth"
  : >"$work/client.auth"
  # The server takes every cookie in its file, whatever display the entry names.
  xauth -q -f "$work/server.auth" add :0 . "$cookie"
  Xvfb -displayfd 3 -auth "$work/server.auth" -nolisten tcp -screen 0 1280x1024x24 \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  server_up() {
    grep -q '^[0-9]' "$work/display" ||
      { kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb ended"; }; false; }
  }
  wait_until 60 server_up || fail "Xvfb gave no display"
  export DISPLAY=":$(head -n 1 "$work/display")" XAUTHORITY="$work/client.auth"
  xauth -q add "$DISPLAY" . "$cookie"
}

# The id of the visible window named by the anchored pattern, waiting for it.
window_named() {
  timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

start_x_server
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
folder="$work/tree/dragged"
mkdir -p "$folder"

"$ledgerly" &
pids+=($!)
wid=$(window_named '^Ledgerly Ver 2\.7$') || fail "no Ledgerly window"
# Two spots on the list, in window coordinates (its place in the layout, twips / 15).
list_spots=("40 30" "90 40")

out="$work/source.out"
said() { grep -qE "$1" "$out"; }
# Moves the pointer to and fro over the list until the target has answered the drag.
answered_over_list() {
  local spot=${list_spots[$((SECONDS % 2))]}
  # shellcheck disable=SC2086
  xdotool mousemove --window "$wid" $spot
  said '^action (copy|move|link)$'
}

# drag ACTION...: drags the folder from a new source offering those actions; prints the action
# of the drop.
drag() {
  : >"$out"
  "$drag_source" "$folder" "$@" >"$out" &
  local source=$!
  pids+=("$source")
  local swid
  swid=$(window_named '^drag source$') || fail "no drag source window"
  xdotool mousemove --window "$swid" 100 50 mousedown 1
  wait_until 30 said '^dragging$' || fail "the drag did not start"
  wait_until 60 answered_over_list || fail "the list never answered the drag ($*)"
  xdotool mouseup 1
  wait_until 60 said '^result ' || fail "the drag did not end ($*)"
  wait "$source" || fail "the drag source ended with an error"
  sed -n 's/^result //p' "$out"
}

got=$(drag copy move link)
[ "$got" = copy ] || fail "offered copy, move and link (move proposed), the list answered $got"
got=$(drag move link)
[ "$got" = link ] || fail "offered move and link (move proposed), the list answered $got"
echo "ok: the drops were a copy and a link, never a move"
