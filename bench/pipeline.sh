#!/usr/bin/env bash
# What a power user would type for ledgerly-list's TXT file lines: find prints folder and name
# first as the sort keys, a byte-order sort puts folders and their files in ledgerly-list's
# order, awk lays out the line. The output has the shape of bench/floor's: CR LF before every
# file line and CR LF at the end.
#
#   bench/pipeline.sh FOLDER
#
# GNU find prints no birth time on Linux (its %B stays empty), so the date is the modification
# time: compare with `floor --mtime`.
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: pipeline.sh FOLDER" >&2; exit 2; }
cd -- "$1"
# A fixed TZ keeps the C library from looking at the zone file again for every file.
export TZ="${TZ:-:/etc/localtime}"
find . ! -type d -printf '%h\t%f\t%T+\t%12s\n' |
  LC_ALL=C sort |
  LC_ALL=C awk -F '\t' '
    BEGIN { ORS = "" }
    {
      folder = ($1 == ".") ? "" : substr($1, 3) "/"
      date = substr($3, 1, 4) "/" substr($3, 6, 2) "/" substr($3, 9, 2) " " substr($3, 12, 8)
      printf "\r\n%s%s : %s%s", date, $4, folder, $2
    }
    END { printf "\r\n" }'
