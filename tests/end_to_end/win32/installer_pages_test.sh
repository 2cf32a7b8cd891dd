#!/usr/bin/env bash
# The installer as a user goes through it, in the Wine prefix LEDGERLY_WINEPREFIX names (the
# test's own, see x_and_prefix.sh): packs the build with CPack, starts the installer and clicks
# through its pages with drive_installer.exe; the licence page shows the project's LICENSE, the
# Finish page offers to start Ledgerly with the box ticked, and Finish starts it.
# With LEDGERLY_SHOTS set to a folder, a screenshot of each page goes there (installer-*.png).
# Usage: installer_pages_test.sh WINE_RUN BUILD_TREE CPACK DRIVE_INSTALLER SOURCE_DIR
set -euo pipefail
wine_run=$1
build=$2
cpack=$3
drive=$4
source_dir=$5
out=$(mktemp -d "$build/installer-pages-test.XXXXXX")
installer_pid=
cleanup() {
  [ -z "$installer_pid" ] || kill "$installer_pid" 2>/dev/null || true
  rm -rf "$out"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  "$wine_run" "$drive" dump "$title" >&2 2>/dev/null || true
  exit 1
}
title="Ledgerly Setup"
step() { "$wine_run" "$drive" "$1" "$title" "${@:2}"; }
# On a page that shows TEXT: a screenshot when asked for, then a click on BUTTON.
page() {
  local name=$1 text=$2 button=$3
  step page "$text" || fail "the $name page did not come (no '$text')"
  if [ -n "${LEDGERLY_SHOTS:-}" ]; then
    local x y w h
    read -r x y w h < <(step geometry)
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$LEDGERLY_SHOTS/installer-$name.png"
  fi
  [ -z "$button" ] || step click "$button" || fail "no button $button on the $name page"
}

"$cpack" --config "$build/CPackConfig.cmake" -G NSIS -B "$out" >"$out/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 30 "$out/cpack.log"; tail -n 30 "$out"/_CPack_Packages/*/NSIS/NSISOutput.log 2>/dev/null)"
installer=$(ls "$out"/ledgerly-*-windows-x64.exe)
version=$(basename "$installer" -windows-x64.exe)
window="Ledgerly Ver ${version#ledgerly-}"

"$wine_run" "$installer" &
installer_pid=$!
page welcome "Welcome to Ledgerly Setup" "Next >"

# The licence page holds LICENSE, word for word (line breaks aside).
step page "License Agreement" || fail "the licence page did not come"
step text RichEdit20W >"$out/licence" || fail "the licence page has no text box"
flat() { tr -d '\r\n ' <"$1"; }
[ "$(flat "$out/licence")" = "$(flat "$source_dir/LICENSE")" ] ||
  fail "the licence page shows: $(head -c 300 "$out/licence")"
page licence "License Agreement" "I Agree"
echo "ok: the licence page shows LICENSE"

page folder "Choose Install Location" "Next >"
# Once the files are in, the wizard goes on to the Finish page by itself.
page start-menu "Choose Start Menu Folder" "Install"
page finish "Completing Ledgerly Setup" ""
step checked "Run Ledgerly" || fail "the Finish page's box Run Ledgerly is not ticked"
echo "ok: the Finish page offers to start Ledgerly, the box ticked"
step click "Finish" || fail "no Finish button"
wait "$installer_pid" || fail "the installer ended with status $?"
installer_pid=

# Finish started the installed Ledgerly: its window comes up; closing it ends it.
"$wine_run" "$drive" page "$window" "Add Folder" ||
  fail "Finish did not start Ledgerly (no window $window)"
"$wine_run" "$drive" close "$window" || fail "Ledgerly did not close"
echo "ok: Finish started Ledgerly"
