#!/usr/bin/env bash
# The Windows packages of a build tree: packs them with CPack and checks the zip's files and its
# README.txt; then, in the Wine prefix LEDGERLY_WINEPREFIX names (the test's own, see
# x_and_prefix.sh), installs the NSIS installer silently (/S) and the MSI (msiexec /i … /qn), each
# in turn: checks the installed files against the zip's, the Start-menu entry, the entry in
# Apps & features and the installed ledgerly-list.exe, uninstalls (Uninstall.exe /S, msiexec /x)
# and checks that nothing of it is left in the prefix's files or registry.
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
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

"$cpack" --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 30 "$out/cpack.log"; tail -n 30 "$out"/_CPack_Packages/*/NSIS/NSISOutput.log 2>/dev/null)"
name=$(basename "$(ls "$out"/ledgerly-*-windows-x64.zip)" .zip)
zip=$out/$name.zip
installer=$out/$name.exe
msi=$out/$name.msi
[ -f "$installer" ] || fail "cpack made no installer $name.exe"
[ -f "$msi" ] || fail "cpack made no MSI $name.msi (is wixl, Debian's package wixl, installed?)"

# The zip: one folder of its name, holding the two programs, the README and the licence.
files="LICENSE.txt README.txt ledgerly-list.exe ledgerly.exe"
mkdir "$out/zip"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
  "$zip" "$out/zip"
listed=$(cd "$out/zip" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
expected=$(for file in $files; do printf '%s/%s ' "$name" "$file"; done)
[ "$listed" = "$expected" ] || fail "the zip holds: $listed; expected: $expected"
unpacked=$out/zip/$name
echo "ok: the zip holds $files in $name/"

# README.txt is plain text for Notepad: CR LF line breaks only; it tells every option the
# program itself knows, the exit codes and the licence, word for word.
python3 - "$unpacked/README.txt" "$unpacked/LICENSE.txt" <<'EOF' || fail "README.txt or LICENSE.txt"
import sys
readme, licence = (open(path, "rb").read() for path in sys.argv[1:3])
for name, text in (("README.txt", readme), ("LICENSE.txt", licence)):
    if text.replace(b"\r\n", b"").count(b"\n") or text.replace(b"\r\n", b"").count(b"\r"):
        sys.exit(f"{name} has a line break that is not CR LF")
    text.decode("ascii")
if licence.strip() not in readme:
    sys.exit("README.txt does not end with the licence")
for needed in (b"ledgerly-list.exe [OPTION]... FOLDER...", b"Exit codes:", b"Add Folder",
               b"Delete Selected", b"Start", b"STOP", b"Free Space", b"Volume", b"MIT licence"):
    if needed not in readme:
        sys.exit(f"README.txt does not mention {needed.decode()}")
EOF
"$wine_run" "$unpacked/ledgerly-list.exe" --help >"$out/help" || fail "ledgerly-list.exe --help"
for option in $(grep -o -E '^ +--[a-z-]*' "$out/help"); do
  grep -q -e "^  $option " "$unpacked/README.txt" ||
    fail "README.txt does not tell ledgerly-list.exe's option $option"
done
for status in 0 1 2; do
  grep -q "^  $status  " "$unpacked/README.txt" || fail "README.txt does not tell exit code $status"
done
echo "ok: README.txt has CR LF lines, every option of --help, the exit codes and the licence"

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
# The same, for msiexec: a loaded Wine now and then fails to start its installer service
# ("ShellExecuteEx failed: Internal error", status 1), so a failed attempt is tried again, up
# to three times; a package that cannot be installed fails every attempt.
msi_step() {
  local what=$1 attempt status
  shift
  for attempt in 1 2 3; do
    status=0
    timeout 300 "$@" || status=$?
    [ "$status" -eq 0 ] && return 0
    [ "$status" -eq 124 ] && { show_prefix >&2 || true; fail "$what did not end within 300 s"; }
    echo "note: $what gave exit status $status (attempt $attempt of 3)" >&2
  done
  fail "$what gave exit status $status three times"
}
# The registry below KEY, as reg prints it (values: "    NAME    TYPE    DATA"); nothing when
# there is no KEY (reg then says so on standard output).
registry() {
  local text
  if text=$("$wine_run" reg query "$1" /s 2>/dev/null); then
    printf '%s\n' "$text" | tr -d '\r'
  fi
}
# Every file and folder of the prefix whose path names Ledgerly, and every registry key and
# value of the machine and the user that does: what an uninstaller must leave nothing of.
traces() {
  find "$drive_c" -ipath '*ledgerly*' | sed "s|^$drive_c/||" | LC_ALL=C sort
  registry 'HKLM\Software' | grep -i ledgerly || true
  registry 'HKCU\Software' | grep -i ledgerly || true
}
[ -z "$(traces)" ] || fail "the new prefix has traces of Ledgerly already: $(traces)"

# Checks an installed copy in INSTALL_DIR: the zip's files, byte for byte, and those alone
# (beside EXTRA), and the installed ledgerly-list.exe lists a folder.
check_installed() {
  local install_dir=$1 extra=$2 what=$3
  local there
  there=$(cd "$install_dir" && find . -type f | sed 's|^\./||' | LC_ALL=C sort | tr '\n' ' ')
  # shellcheck disable=SC2086 # the lists of names, one word each
  [ "$there" = "$(printf '%s\n' $files $extra | LC_ALL=C sort | tr '\n' ' ')" ] ||
    fail "$what installed $there into $install_dir; expected $files $extra"
  for file in $files; do
    cmp -s "$unpacked/$file" "$install_dir/$file" ||
      fail "$what installed a $file that differs from the zip's"
  done
  mkdir -p "$out/tree/sub"
  printf 'hello' >"$out/tree/sub/a.txt"
  step "the ledgerly-list.exe $what installed" "$wine_run" "$install_dir/ledgerly-list.exe" \
    --csv --no-date --no-free "$(windows_path "$out/tree")" >"$out/listing"
  grep -q '"a","txt"' "$out/listing" ||
    fail "the ledgerly-list.exe $what installed listed: $(cat "$out/listing")"
}
# The data of value NAME of registry KEY, or nothing.
reg_value() {
  registry "$1" | awk -v name="$2" '$1 == name { print $2 " " $3 }'
}
start_menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Ledgerly

# The NSIS installer, silently; run by an administrator, as Wine's user is, it installs for
# every user.
step "the installer" "$wine_run" "$installer" /S
install_dir=$drive_c/Program\ Files/Ledgerly
[ -f "$install_dir/ledgerly.exe" ] || fail "the installer put no ledgerly.exe into $install_dir"
check_installed "$install_dir" Uninstall.exe "the installer"
[ -f "$start_menu/Ledgerly.lnk" ] ||
  fail "the installer made no Start-menu entry Ledgerly\\Ledgerly.lnk"
shortcuts=$(ls "$start_menu")
[ "$shortcuts" = Ledgerly.lnk ] || fail "the Start menu's Ledgerly folder holds: $shortcuts"
echo "ok: the installer installed the zip's files and Uninstall.exe, and the Start-menu entry alone"

# Apps & features: the size in KB, within a KB per file of the files' total; NoModify and
# NoRepair as the number 1.
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Ledgerly'
size=$(reg_value "$uninstall_key" EstimatedSize)
[ "${size%% *}" = REG_DWORD ] || fail "EstimatedSize is '$size', not a REG_DWORD"
kb=$(( ${size#* } ))
total=$(( $(find "$install_dir" -type f -printf '%s+' ) 0 ))
[ $(( kb - total / 1024 )) -le 5 ] && [ $(( total / 1024 - kb )) -le 5 ] ||
  fail "EstimatedSize is $kb KB; the installed files have $total bytes"
for value in NoModify NoRepair; do
  [ "$(reg_value "$uninstall_key" "$value")" = "REG_DWORD 0x1" ] ||
    fail "$value is '$(reg_value "$uninstall_key" "$value")', not REG_DWORD 0x1"
done
echo "ok: Apps & features has EstimatedSize $kb KB, NoModify and NoRepair 1"

# The uninstaller copies itself away and runs from there, so the one started ends at once: wait
# until its copy has done its work.
step "the uninstaller" "$wine_run" "$install_dir/Uninstall.exe" /S
deadline=$((SECONDS + 120))
while [ -n "$(traces)" ] && [ "$SECONDS" -lt "$deadline" ]; do
  sleep 0.5
done
[ -z "$(traces)" ] || fail "after uninstalling, there is still: $(traces)"
echo "ok: the uninstaller left no file, folder, registry key or value of Ledgerly"

# The MSI, silently, for every user.
msi_step "msiexec /i" "$wine_run" msiexec /i "$(windows_path "$msi")" /qn
[ -f "$install_dir/ledgerly.exe" ] || fail "the MSI put no ledgerly.exe into $install_dir"
check_installed "$install_dir" "" "the MSI"
# Windows puts a per-machine package's shortcuts into the Start menu of every user; Wine 8's
# msiexec into that of the user who installs.
msi_menu=$start_menu
[ -d "$msi_menu" ] ||
  msi_menu=$(find "$drive_c/users" -ipath '*/Start Menu/Programs/Ledgerly' -print -quit)
shortcuts=$(ls "$msi_menu" 2>/dev/null || true)
[ "$shortcuts" = Ledgerly.lnk ] || fail "the MSI's Start-menu folder Ledgerly holds: '$shortcuts'"
# Looked for until it shows: once, on a loaded machine, a single look found none.
entry=
deadline=$((SECONDS + 60))
while [ -z "$entry" ] && [ "$SECONDS" -lt "$deadline" ]; do
  entry=$(registry 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' |
    awk '/^HKEY/ { key = $0 } $1 == "DisplayName" && $3 == "Ledgerly" { print key }')
  [ -n "$entry" ] || sleep 0.5
done
[ -n "$entry" ] || fail "the MSI made no entry in Apps & features"
for value in NoModify NoRepair; do
  [ "$(reg_value "$entry" "$value")" = "REG_DWORD 0x1" ] ||
    fail "the MSI's $value is '$(reg_value "$entry" "$value")', not REG_DWORD 0x1"
done
echo "ok: the MSI installed the zip's files, the Start-menu entry and ${entry##*\\} in" \
  "Apps & features"

msi_step "msiexec /x" "$wine_run" msiexec /x "$(windows_path "$msi")" /qn
[ -z "$(traces)" ] || fail "after msiexec /x, there is still: $(traces)"
[ -z "$(registry "$entry")" ] || fail "after msiexec /x, Apps & features still has $entry"
echo "ok: msiexec /x left no file, folder, registry key or value of Ledgerly"
