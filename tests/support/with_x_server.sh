#!/usr/bin/env bash
# Runs a command under an X server of its own and ends the server afterwards, whatever way the
# command ends. The server chooses a free display itself and reports it (-displayfd), so that
# servers started at the same moment by other tests, builds or users can never pick the same
# number; its cookie lives in a fresh XAUTHORITY file, so that no client of another server gets
# in and the command talks to no other server.
# Usage: with_x_server.sh [--screen WxHxD] [--xvfb-args 'ARGS'] -- COMMAND [ARG]...
# Gives the command's exit status; 77 (skip) when Xvfb or xauth is missing; 1 when the server
# did not start.
set -euo pipefail

screen=1280x1024x24
xvfb_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --screen) screen=$2; shift 2 ;;
    --xvfb-args) read -r -a xvfb_args <<<"$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "with_x_server.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "with_x_server.sh: no command" >&2; exit 2; }

for tool in Xvfb xauth; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (Debian: apt-get install xvfb xauth)"
    exit 77
  fi
done

x_dir=$(mktemp -d)
server=
command_pid=
stop_server() {
  if [ -n "$command_pid" ]; then
    kill "$command_pid" 2>/dev/null || true
    wait "$command_pid" 2>/dev/null || true
  fi
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$x_dir"
}
trap stop_server EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# The server takes every cookie in its -auth file whatever display the entry names, so the
# cookie is written before the number is known and entered for the real display after.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
export XAUTHORITY="$x_dir/Xauthority"
xauth -q -f "$XAUTHORITY" add :0 MIT-MAGIC-COOKIE-1 "$cookie" 2>/dev/null

# -noreset: by default the server resets when its last client goes, and refuses connections
# meanwhile, so that a program started just after another ended could not connect.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$XAUTHORITY" \
  ${xvfb_args[@]+"${xvfb_args[@]}"} 3>"$x_dir/display" 2>"$x_dir/server.log" </dev/null &
server=$!

# The number is written once the server takes connections. A busy machine may need a while.
deadline=$((SECONDS + 120))
until [ -n "$(head -n 1 "$x_dir/display" 2>/dev/null)" ]; do
  if ! kill -0 "$server" 2>/dev/null; then
    echo "with_x_server.sh: Xvfb ended before it took connections:" >&2
    tail -n 20 "$x_dir/server.log" >&2
    exit 1
  fi
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "with_x_server.sh: Xvfb gave no display within 120 s:" >&2
    tail -n 20 "$x_dir/server.log" >&2
    exit 1
  fi
  sleep 0.05
done
export DISPLAY=":$(head -n 1 "$x_dir/display")"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"

# In the background, so that a TERM reaches the trap at once and ends the command too.
"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
command_pid=
exit "$status"
