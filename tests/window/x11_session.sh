# Sourced by the scripts that drive the real window under a real X server: checks the tools,
# re-runs the script under Xvfb, and gives the steps a user takes (Add Folder, Start, Quit) and
# the waits between them. The script sets `ledgerly` before sourcing this and may add process
# ids to `background` for the clean-up to end.

for tool in xvfb-run xauth xdotool xclip ${extra_tools[@]+"${extra_tools[@]}"}; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is missing (Debian: apt-get install xvfb xauth xdotool xclip x11-apps)"
    exit 77
  fi
done

if [ -z "${LEDGERLY_UNDER_XVFB:-}" ]; then
  LEDGERLY_UNDER_XVFB=1 exec xvfb-run -a -s '-screen 0 1280x1024x24' bash "$0" "$@"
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

# The file dialog keeps its settings and sockets here.
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Button centres in window coordinates, from the layout (twips / 15, plus the panel offset).
add_folder=(192 19)
start=(333 19)
quit=(451 19)

main_title='^Ledgerly Ver 2\.7$'
browser_title='^フォルダを選択してください$'
message_title='^Ledgerly$'

fail() {
  echo "FAIL: $*" >&2
  exit 1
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
  [ -z "$out" ] || printf '%s
' "$out"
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
  printf '%s
' "$ids" | head -1
}
wait_for_window() { await_window 30 --onlyvisible --name "$1" || fail "no window named $1"; }
window_shown() { find_windows --onlyvisible --name "$1" >/dev/null; }
wait_window_gone() {
  local tries=600
  while window_shown "$1"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "window $1 did not close"
    sleep 0.05
  done
}
click() { xdotool mousemove --window "$wid" "$1" "$2" click 1; }
# A click that comes while Qt still counts a just-closed dialog as modal is dropped, so click
# again until the window the click opens is there. A second click is harmless: while a run
# goes on it meets an empty spot of the progress panel, while a box is up it is blocked.
# TRIES times, 3 seconds each (5 unless told).
click_until_window() {
  local x=$1 y=$2 name=$3 tries=${4:-5} try
  for ((try = 0; try < tries; ++try)); do
    click "$x" "$y"
    if await_window 3 --onlyvisible --name "$name" >/dev/null; then return; fi
  done
  fail "no window named $name"
}
comparable() {
  sed -e 's/^\(Date and Time : \).*$/\1/' -e 's/^\(Free Disk Space : \).*$/\1/'
}

start_app() {
  "$ledgerly" &
  app=$!
  wid=$(wait_for_window "$main_title")
}

# Add Folder, with the folder's path pasted into the browser: typed Japanese characters get
# lost now and then. The path stays on offer until another program takes the clipboard: the
# process id of that offer is left in `offer`.
add_folder() {
  click_until_window "${add_folder[@]}" "$browser_title"
  printf %s "$1" | xclip -selection clipboard -i -quiet 2>/dev/null &
  offer=$!
  background+=("$offer")
  # The offer is up once the clipboard gives the path back.
  local tries=100
  until [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "xclip did not take the path"
    sleep 0.05
  done
  xdotool key ctrl+a ctrl+v Return
  wait_window_gone "$browser_title"
}

wait_app_exit() {
  timeout "${1:-60}" tail --pid="$app" -f /dev/null || fail "ledgerly did not end"
  local status=0
  wait "$app" || status=$?
  app=
  [ "$status" -eq 0 ] || fail "ledgerly ended with status $status"
}

quit_app() {
  local tries
  for tries in 1 2 3 4 5; do
    click "${quit[@]}"
    if timeout 3 tail --pid="$app" -f /dev/null; then break; fi
  done
  wait_app_exit 1
}
