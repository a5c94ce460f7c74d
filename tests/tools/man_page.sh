#!/usr/bin/env bash
# The manual page kalven(3) renders without a warning and names every call
# the library exports.
set -euo pipefail
page=$1; map=$2
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff warns:"; echo "$warnings"; exit 1; }
text=$(groff -man -Tutf8 "$page" 2>/dev/null | sed 's/.\x08//g')
missing=()
for name in $(sed -n 's/^ *\([A-Za-z0-9_]*\);$/\1/p' "$map"); do
  grep -q "$name" <<<"$text" || missing+=("$name")
done
((${#missing[@]} == 0)) || { echo "not documented: ${missing[*]}"; exit 1; }
echo "kalven(3) renders cleanly and documents every exported call"
