#!/usr/bin/env bash
# The interactive session, driven through a pseudo-terminal.
set -uo pipefail
kalven=$1
fail() { echo "FAIL: $*"; echo "$out"; exit 1; }
out=$(printf '+10/4\n:bytecode\n+10/4\n:help\n:quit\n' | script -qec "$kalven" /dev/null | tr -d '\r' | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g')
grep -q "decimal character '.', argument separator ','" <<<"$out" || fail "no settings at start"
grep -q '^2\.5$' <<<"$out" || fail "no plain result"
grep -q '^2\.5    \[05 0A 00 05 04 00 0C 03\]$' <<<"$out" || fail "no bytecode beside the result"
grep -q ':bytecode  show or hide' <<<"$out" || fail "no help"
echo "session behaves"
