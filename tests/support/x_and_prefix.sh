#!/usr/bin/env bash
# Runs a command under an X server of its own and with a Wine prefix of its own, made under
# WORK_FOLDER, in which the window's Japanese face is replaced by an installed one; ends both
# afterwards. In the command, WINE_RUN runs Windows programs in that prefix.
# Usage: x_and_prefix.sh WINE_RUN WORK_FOLDER -- COMMAND [ARG]...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
wine_run=$1
work_folder=$2
shift 2
[ "${1-}" = -- ] && shift

if [ -z "${LEDGERLY_UNDER_X:-}" ]; then
  LEDGERLY_UNDER_X=1 exec bash "$here/with_x_server.sh" -- \
    bash "$0" "$wine_run" "$work_folder" -- "$@"
fi

# A step that fails ends the script; it is named, since it may have written nothing itself.
trap 'echo "x_and_prefix.sh: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
mkdir -p "$work_folder"
work=$(mktemp -d "$work_folder/wine-x.XXXXXX")
export LEDGERLY_WINEPREFIX=$work/prefix
cleanup() {
  "$wine_run" --stop
  rm -rf "$work"
}
trap cleanup EXIT

"$wine_run" --start
# Debian has no "ＭＳ Ｐゴシック"; IPA's proportional Gothic (fonts-ipafont-gothic) stands in.
# The system's message font has no Japanese either: message boxes are set in the same face.
for face in 'ＭＳ Ｐゴシック' Tahoma; do
  "$wine_run" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ \
    /d IPAPGothic /f >/dev/null
done
# The command tells its own failures.
"$@" || exit $?
