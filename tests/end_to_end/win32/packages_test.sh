#!/usr/bin/env bash
# The Windows packages of a build tree: packs them with CPack, checks the zip's files, installs
# the installer silently (/S) in the Wine prefix LEDGERLY_WINEPREFIX names (the test's own, see
# x_and_prefix.sh), checks both programs and the Start-menu entry, runs the installed
# ledgerly-list.exe, uninstalls silently and checks they are gone.
# Usage: packages_test.sh WINE_RUN BUILD_TREE CPACK
set -euo pipefail
wine_run=$1
build=$2
cpack=$3
out=$(mktemp -d "$build/packages-test.XXXXXX")
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 30 "$out/cpack.log")"
zip=$(ls "$out"/ledgerly-*-windows-x64.zip)
installer=$(ls "$out"/ledgerly-*-windows-x64.exe)
top=$(basename "$zip" .zip)

listed=$(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")
for file in ledgerly.exe ledgerly-list.exe README.md; do
  grep -qx "$top/$file" <<<"$listed" || fail "the zip lacks $top/$file: $listed"
done
echo "ok: the zip holds ledgerly.exe, ledgerly-list.exe and the README in $top/"

drive_c=$LEDGERLY_WINEPREFIX/drive_c
# What the prefix runs and shows, for a step that did not end: a silent installer that waits
# for an answer nobody can give would otherwise only be seen as the test's time-out.
show_prefix() {
  echo "-- Wine processes of the prefix:"
  local pid
  for pid in $(pgrep -f 'wine|\.exe' || true); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$LEDGERLY_WINEPREFIX" &&
      echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
  done
  if command -v xdotool >/dev/null; then
    echo "-- windows on its X server:"
    for pid in $(xdotool search --name '' 2>/dev/null); do
      name=$(xdotool getwindowname "$pid" 2>/dev/null) && [ -n "$name" ] && echo "$pid $name"
    done
  fi
}
# Runs a step of the prefix with a deadline; on time-out says what was there and fails.
step() {
  local what=$1 status=0
  shift
  timeout 300 "$@" || status=$?
  if [ "$status" -eq 124 ]; then
    show_prefix >&2 || true
    fail "$what did not end within 300 s"
  fi
  [ "$status" -eq 0 ] || fail "$what gave exit status $status"
}
step "the installer" "$wine_run" "$installer" /S
install_dir=$(dirname "$(find "$drive_c" -path '*/Ledgerly/ledgerly.exe' -print -quit)")
[ "$install_dir" != . ] || fail "ledgerly.exe was not installed anywhere in drive_c"
for file in ledgerly.exe ledgerly-list.exe README.md Uninstall.exe; do
  [ -f "$install_dir/$file" ] || fail "$file is not in $install_dir"
done
start_menu_entry=$(find "$drive_c" -ipath '*/Start Menu/Programs/Ledgerly/Ledgerly.lnk' -print -quit)
[ -n "$start_menu_entry" ] || fail "no Start-menu entry Ledgerly\\Ledgerly.lnk"
echo "ok: installed in ${install_dir#"$drive_c"/}, Start-menu entry ${start_menu_entry#"$drive_c"/}"

# The installed command lists a folder.
mkdir -p "$out/tree/sub"
printf 'hello' >"$out/tree/sub/a.txt"
step "the installed ledgerly-list.exe" "$wine_run" "$install_dir/ledgerly-list.exe" --csv \
  --no-date --no-free "Z:${out//\//\\}\\tree" >"$out/listing"
grep -q '"a","txt"' "$out/listing" || fail "the installed ledgerly-list.exe listed: $(cat "$out/listing")"
echo "ok: the installed ledgerly-list.exe lists a folder"

# The uninstaller copies itself away and runs from there, so the one started ends at once: wait
# until its copy has done its work.
step "the uninstaller" "$wine_run" "$install_dir/Uninstall.exe" /S
deadline=$((SECONDS + 120))
while [ -e "$install_dir/ledgerly.exe" ] || [ -e "$start_menu_entry" ]; do
  [ "$SECONDS" -lt "$deadline" ] || break
  sleep 0.2
done
for file in ledgerly.exe ledgerly-list.exe README.md; do
  [ ! -e "$install_dir/$file" ] || fail "$file is still in $install_dir after uninstalling"
done
[ ! -e "$start_menu_entry" ] || fail "the Start-menu entry is still there after uninstalling"
echo "ok: the uninstaller removed both programs and the Start-menu entry"
