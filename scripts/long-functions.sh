#!/bin/sh
# SPDX-License-Identifier: MIT
# Lists the functions in parlon/ longer than a limit (default 80 lines, counted from the line
# that names the function to its closing brace), longest first, as "lines file:first-last name".
# Universal Ctags finds the functions and where they end.
#
#   scripts/long-functions.sh [LIMIT] [FOLDER...]
set -eu
limit=${1:-80}
[ $# -gt 0 ] && shift
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- parlon
command -v ctags >/dev/null || { echo "long-functions: universal-ctags is needed" >&2; exit 2; }
find "$@" -name '*.cpp' -o -name '*.h' \
    | sort \
    | xargs ctags --languages=C++ --kinds-C++=f --fields=+ne --extras=-F -o - \
    | awk -F '\t' -v limit="$limit" '{
          line = ""; end = ""
          for (i = 4; i <= NF; i++) {
              if ($i ~ /^line:/) line = substr($i, 6)
              if ($i ~ /^end:/) end = substr($i, 5)
          }
          if (line != "" && end != "" && end - line + 1 > limit)
              printf "%d %s:%d-%d %s\n", end - line + 1, $2, line, end, $1
      }' \
    | sort -rn
