#!/usr/bin/env bash
# The shell examples of a document's sections, run as they are written: each
# "$ " line is a command, run in a folder where build/tools/kalven (and
# kalven on the PATH) is the command under test, and the lines after it are
# what it writes, standard output and standard error together.
#
#   doc_examples.sh KALVEN README.md SECTION...   the sh blocks of "## SECTION"
#   doc_examples.sh KALVEN kalven.1 SECTION...    the no-fill blocks of ".SH SECTION", as groff renders them
set -uo pipefail
kalven=$(realpath "$1"); document=$2; shift 2
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/tools" && ln -s "$kalven" "$work/build/tools/kalven"

# The lines of one section's examples, one example after another.
section_lines() {
  if [[ $document == *.md ]]; then
    awk -v heading="## $1" '
      /^## / { inside = ($0 == heading) }
      inside && /^```sh$/ { block = 1; next }
      inside && block && /^```$/ { block = 0; next }
      inside && block { print }' "$document"
  else
    # Rendered without line breaks of its own and without overstriking; a
    # line of a no-break space (which man-db keeps) is an empty line.
    groff -man -Tutf8 -rLL=300n -P-c -P-b -P-u "$document" 2>/dev/null |
      awk -v heading="$1" '
        /^[A-Z]/ { inside = ($0 == heading); next }
        inside && /^ +\$ / { example = 1; match($0, /^ +/); indent = RLENGTH }
        inside && example && substr($0, 1, indent) ~ /^ +$/ {
          line = substr($0, indent + 1); sub(/^\xc2\xa0$/, "", line); print line; next }
        inside && example { example = 0 }'
  fi
}

examples=0
check() {
  local actual expected
  actual=$(cd "$work" && PATH="$work/build/tools:$PATH" bash -c "$1" 2>&1)
  expected=$(printf '%s' "$2")  # without the line ends that end it, as $(...) gives the output
  [ "$actual" = "$expected" ] || fail "\$ $1"$'\n'"gave:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
  examples=$((examples + 1))
}
for section in "$@"; do
  lines=$(section_lines "$section")
  [ -n "$lines" ] || fail "no shell example in \"$section\""
  command=""; expected=""
  while IFS= read -r line; do
    if [[ $line == '$ '* ]]; then
      [ -z "$command" ] || check "$command" "$expected"
      command=${line#'$ '}; expected=""
    else
      expected+=$line$'\n'
    fi
  done <<<"$lines"
  [ -z "$command" ] || check "$command" "$expected"
done
echo "$examples examples of $(basename "$document") give what it says"
