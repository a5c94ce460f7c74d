#!/usr/bin/env bash
# The manual page kalven(1) renders without a warning and documents every
# option that kalven --help lists, and every exit status.
set -euo pipefail
page=$1; kalven=$2
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || { echo "groff warns:"; echo "$warnings"; exit 1; }
text=$(groff -man -Tutf8 "$page" 2>/dev/null | sed 's/.\x08//g')
missing=()
for option in $("$kalven" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$text" || missing+=("$option")
done
for status in 0 1 2 3 4; do
  sed -n '/^EXIT STATUS/,/^[A-Z]/p' <<<"$text" | grep -q "^       $status  " || missing+=("exit status $status")
done
((${#missing[@]} == 0)) || { echo "not documented: ${missing[*]}"; exit 1; }
echo "kalven(1) renders cleanly and documents every option and exit status"
