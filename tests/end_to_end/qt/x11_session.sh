# Sourced by the scripts that drive the real window under a real X server: checks the tools,
# re-runs the script under an X server of its own, and gives the steps a user takes (Add Folder,
# Start, Quit) and the waits between them. Every wait is for a condition, with a deadline long
# enough for a sanitizer build on two busy cores; a wait that runs out says what was there
# instead. The script sets `ledgerly` before sourcing this and may add process ids to
# `background` for the clean-up to end.

for tool in Xvfb xauth xdotool xclip ${extra_tools[@]+"${extra_tools[@]}"}; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (Debian: apt-get install xvfb xauth xdotool xclip x11-apps)"
    exit 77
  fi
done

if [ -z "${LEDGERLY_UNDER_X:-}" ]; then
  LEDGERLY_UNDER_X=1 exec bash "$(dirname "$0")/../../support/with_x_server.sh" -- bash "$0" "$@"
fi

work=$(mktemp -d)
app=
background=()
cleanup() {
  local pid
  for pid in $app "${background[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A large tree goes faster in several pieces: the folders side by side at its top.
  find "$work" -mindepth 2 -maxdepth 2 -print0 | xargs -0 -r -n 8 -P 8 rm -rf || true
  rm -rf "$work"
}
trap cleanup EXIT

# Fresh folders of the session's own: Qt keeps its sockets in the runtime one, and the program
# must write nothing to the configuration one (keeps_no_settings.sh checks).
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Button centres in window coordinates, from the layout (twips / 15, plus the panel offset).
add_folder=(192 19)
start=(333 19)
quit=(451 19)

main_title='^Ledgerly Ver 2\.7$'
browser_title='^フォルダを選択してください$'
message_title='^Ledgerly$'

# The deadlines, in seconds: for a window to come or go, and for a run to end.
window_deadline=90
run_deadline=300

# What the session holds now: for a failure's report.
show_session() {
  local id
  echo "-- windows now (id, visible or not, name):"
  for id in $(xdotool search --name '' 2>/dev/null); do
    if xdotool search --onlyvisible --name '' 2>/dev/null | grep -x "$id" >/dev/null; then
      echo "$id visible $(xdotool getwindowname "$id" 2>/dev/null)"
    elif [ -n "$(xdotool getwindowname "$id" 2>/dev/null)" ]; then
      echo "$id hidden  $(xdotool getwindowname "$id" 2>/dev/null)"
    fi
  done
  echo "-- input focus: $(xdotool getwindowfocus 2>/dev/null || echo 'no window')"
  if [ -n "${LEDGERLY_X11_OWNER:-}" ]; then
    echo "-- clipboard owner: $(timeout 10 "$LEDGERLY_X11_OWNER" 2>&1)"
  fi
  echo "-- clipboard targets: $(timeout 10 xclip -o -selection clipboard -t TARGETS 2>&1 | tr '\n' ' ')"
  if [ -s "$work/ledgerly.err" ]; then
    echo "-- the last lines of ledgerly's standard error:"
    tail -n 20 "$work/ledgerly.err"
  fi
  show_threads
}
# Where the program's threads are, when it is still there and gdb is at hand: a run that never
# ends says what it waits on.
show_threads() {
  [ -n "$app" ] && kill -0 "$app" 2>/dev/null && command -v gdb >/dev/null || return 0
  echo "-- ledgerly's threads (their own frames):"
  timeout 60 gdb -p "$app" -batch -ex "thread apply all bt 12" 2>/dev/null |
    grep -E '^Thread |ledgerly::' | cut -c1-220 | head -n 80 || true
}
fail() {
  echo "FAIL: $*" >&2
  show_session >&2 || true
  exit 1
}
# Runs COMMAND... until it succeeds, for at most SECONDS; false when it never did.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
}
# The ids of the windows `xdotool search ARGS...` finds. xdotool gives up with BadWindow when a
# window goes away while it looks (a dialog closing, say): then it looks again.
find_windows() {
  local out status tries=20
  while :; do
    status=0
    out=$(xdotool search "$@" 2>"$work/search.err") || status=$?
    grep -q BadWindow "$work/search.err" && ((--tries > 0)) || break
  done
  [ -z "$out" ] || printf '%s\n' "$out"
  return "$status"
}
# Waits up to SECONDS for a window that `xdotool search ARGS...` finds; gives its id.
await_window() {
  local deadline=$((SECONDS + $1)) ids
  shift
  until ids=$(find_windows "$@"); do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.05
  done
  # Not `| head -1`: under pipefail printf can die of SIGPIPE when head ends first.
  printf '%s\n' "${ids%%$'\n'*}"
}
wait_for_window() {
  await_window "$window_deadline" --onlyvisible --name "$1" || fail "no window named $1"
}
window_shown() { find_windows --onlyvisible --name "$1" >/dev/null; }
window_gone() { ! window_shown "$1"; }
wait_window_gone() {
  wait_until "$window_deadline" window_gone "$1" || fail "window $1 did not close"
}
# Keys go to the window with the input focus: before a dialog has it, they are lost.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
wait_for_focus() {
  wait_until "$window_deadline" has_focus "$1" || fail "window $1 did not get the input focus"
}
# Presses KEY... in the window named NAME once it has the focus.
keys_to_window() {
  local name=$1 id
  shift
  id=$(wait_for_window "$name")
  wait_for_focus "$id"
  xdotool key "$@"
}
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
# A click that comes while Qt still counts a just-closed dialog as modal is dropped, so click
# again every few seconds until the window the click opens is there, for at most SECONDS
# (the window deadline unless told). A second click is harmless: while a run goes on it meets
# the progress panel, while a box is up it is blocked.
click_until_window() {
  local x=$1 y=$2 name=$3 deadline=$((SECONDS + ${4:-$window_deadline}))
  while [ "$SECONDS" -lt "$deadline" ]; do
    click "$x" "$y"
    if await_window 5 --onlyvisible --name "$name" >/dev/null; then return; fi
  done
  fail "no window named $name"
}
comparable() {
  sed -e 's/^\(Date and Time : \).*$/\1/' -e 's/^\(Free Disk Space : \).*$/\1/'
}

start_app() {
  "$ledgerly" 2>>"$work/ledgerly.err" &
  app=$!
  wid=$(wait_for_window "$main_title")
}

# Add Folder, with the folder's path pasted into the browser: typed Japanese characters get
# lost now and then. The path stays on offer until another program takes the clipboard: the
# process id of that offer is left in `offer`.
add_folder() {
  click_until_window "${add_folder[@]}" "$browser_title"
  offer_text "$1"
  keys_to_window "$browser_title" ctrl+a ctrl+v Return
  wait_window_gone "$browser_title"
}
clipboard_holds() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
# Puts a text on the clipboard from a background xclip, which offers it until another program
# takes the clipboard; its process id is left in `offer`.
offer_text() {
  printf %s "$1" | xclip -selection clipboard -i -quiet 2>/dev/null &
  offer=$!
  background+=("$offer")
  # The offer is up once the clipboard gives the text back.
  wait_until "$window_deadline" clipboard_holds "$1" || fail "xclip did not take the text"
}

wait_app_exit() {
  timeout "${1:-$window_deadline}" tail --pid="$app" -f /dev/null || fail "ledgerly did not end"
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "ledgerly ended with status $status"
}

# Quit, clicked again every few seconds while the program is still there (a click that comes
# while a just-closed box still counts as modal is dropped).
quit_app() {
  local deadline=$((SECONDS + window_deadline))
  while [ "$SECONDS" -lt "$deadline" ]; do
    # Once the window is gone, the click finds none to go to: the program is on its way out.
    click "${quit[@]}" 2>/dev/null || true
    if timeout 5 tail --pid="$app" -f /dev/null; then break; fi
  done
  wait_app_exit 5
}
