#!/usr/bin/env bash
# The program keeps nothing from one use to the next: Add Folder twice, Quit, and the user's
# configuration folder (a fresh XDG_CONFIG_HOME) must still be empty, the folder browser's
# history, last folder and view included.
# Usage: keeps_no_settings.sh LEDGERLY
set -euo pipefail

ledgerly=$1
source "$(dirname "$0")/x11_session.sh"

mkdir -p "$work/tree/first" "$work/tree/second"
start_app
add_folder "$work/tree/first"
add_folder "$work/tree/second"
quit_app

written=$(find "$XDG_CONFIG_HOME" -mindepth 1)
[ -z "$written" ] || fail "the program left under XDG_CONFIG_HOME:"$'\n'"$written"
echo "ok: nothing written under XDG_CONFIG_HOME"
