#!/usr/bin/env bash
# The shell examples of a section of the README, run as they are written:
# each "$ " line is a command, run in a folder where build/tools/kalven is
# the command under test, and the lines after it are its standard output.
set -uo pipefail
kalven=$(realpath "$1"); readme=$2; section=$3
fail() { echo "FAIL: $*"; exit 1; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/build/tools" && ln -s "$kalven" "$work/build/tools/kalven"

# The lines of the section's sh blocks, one example after another.
lines=$(awk -v heading="## $section" '
  /^## / { inside = ($0 == heading) }
  inside && /^```sh$/ { block = 1; next }
  inside && block && /^```$/ { block = 0; next }
  inside && block { print }' "$readme")
[ -n "$lines" ] || fail "no shell example in \"$section\""

examples=0
check() {
  local actual expected
  actual=$(cd "$work" && bash -c "$1" 2>/dev/null)
  expected=$(printf '%s' "$2")  # without the line ends that end it, as $(...) gives the output
  [ "$actual" = "$expected" ] || fail "\$ $1"$'\n'"gave:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
  examples=$((examples + 1))
}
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
echo "$examples examples of \"$section\" give what the README says"
