#!/usr/bin/env bash
# The Debian package takes any one of a few Japanese fonts. With each of them installed and no
# other Japanese font (fontconfig limited to its files and the Latin ones beside), the window
# must draw its texts in that font's proportional face, which its font asks for by name, not
# in a face fontconfig happens to fall back to. Fonts that are not installed are passed over;
# 77 (skip) when none is.
# Usage: japanese_fonts.sh FONT_FAMILY_PROGRAM
set -euo pipefail

program=$1
# The package, and the proportional face of it the window must use.
declare -A faces=(
  [fonts-ipafont-gothic]=IPAPGothic
  [fonts-noto-cjk]="Noto Sans CJK JP"
  [fonts-vlgothic]="VL PGothic"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
# The folders that hold the font files of the packages named.
font_dirs() {
  dpkg -L "$@" | grep -E '\.(ttf|otf|ttc)$' | xargs -r -d '\n' readlink -f |
    xargs -r -d '\n' dirname | sort -u
}

checked=0 failed=0
for package in "${!faces[@]}"; do
  if ! installed "$package"; then
    echo "note: $package is not installed; not checked"
    continue
  fi
  conf="$work/$package.conf"
  {
    echo '<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
    # The Latin face Qt takes by default (fontconfig needs one), beside the Japanese font.
    installed fonts-dejavu-core && font_dirs fonts-dejavu-core | sed 's|.*|<dir>&</dir>|'
    font_dirs "$package" | sed 's|.*|<dir>&</dir>|'
    echo "<cachedir>$work/cache</cachedir></fontconfig>"
  } >"$conf"
  drawn=$(FONTCONFIG_FILE=$conf QT_QPA_PLATFORM=offscreen "$program" 2>"$work/err") ||
    { echo "FAIL: $program ended with status $?: $(cat "$work/err")"; exit 1; }
  checked=$((checked + 1))
  if [ "$drawn" = "${faces[$package]}" ]; then
    echo "ok: with $package alone the window draws in ${faces[$package]}"
  else
    echo "FAIL: with $package alone the window draws in: $(echo "$drawn" | paste -sd, -)," \
      "not ${faces[$package]} alone"
    failed=1
  fi
done
[ "$checked" -gt 0 ] || { echo "SKIP: none of ${!faces[*]} is installed"; exit 77; }
exit "$failed"
