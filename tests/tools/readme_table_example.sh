#!/usr/bin/env bash
# The C example of the README's "A formula over a table" compiles as C11
# against the library and prints what the README says it prints.
set -euo pipefail
readme=$1 cc=$2 include=$3 generated=$4 library=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# In that section: the block after "### C", then the text block after it.
awk -v dir="$work" '
  /^## / { inside = ($0 == "## A formula over a table") }
  inside && $0 == "### C" { heading = 1; next }
  heading && $0 == "```c" { code = 1; next }
  code && $0 == "```" { code = 0; heading = 0; after = 1; next }
  code { print > (dir "/example.c") }
  after && $0 == "```text" { output = 1; next }
  output && $0 == "```" { exit }
  output { print > (dir "/expected") }
' "$readme"
[ -s "$work/example.c" ] && [ -s "$work/expected" ] || { echo "no C example and output in the section"; exit 1; }
"$cc" -std=c11 -Wall -Wextra -Werror -I"$include" -I"$generated" "$work/example.c" -L"$library" -lkalven \
  -o "$work/example"
LD_LIBRARY_PATH="$library" "$work/example" >"$work/actual"
diff -u "$work/expected" "$work/actual"
echo "the README's C example of a formula over a table prints what it says"
