#!/usr/bin/env bash
# The kalven command: results, messages and exit statuses.
set -uo pipefail
kalven=$1
fail() { echo "FAIL: $*"; exit 1; }

# A host like any other: the engine comes from libkalven.so.
readelf -d "$kalven" | grep 'NEEDED.*\[libkalven\.so\.1\]' >/dev/null || fail "does not load libkalven.so.1"

out=$("$kalven" '+10/4' '@SUM(2,3)*1.5' 2>&1); status=$?
[ "$out" = $'2.5\n7.5' ] || fail "arguments gave: $out"
[ $status -eq 0 ] || fail "status $status for good formulas"

out=$(printf '+1+2\nabc\n@PI*0\n' | "$kalven" 2>/tmp/kalven-stderr.$$); status=$?
err=$(cat /tmp/kalven-stderr.$$); rm -f /tmp/kalven-stderr.$$
[ "$out" = $'3\n\n0' ] || fail "standard input gave: $out"
[ "$err" = "kalven: 2:1: not a formula: abc" ] || fail "message: $err"
[ $status -eq 1 ] || fail "status $status after a non-formula"

out=$("$kalven" --bytecode '2*(3+4)' '@TODAY'); status=$?
[ "$out" = $'05 02 00 05 03 00 05 04 00 09 04 0B 03\n37 22 03' ] || fail "--bytecode gave: $out"

# 124 open parentheses fill the operator stack: internal error 4.
deep=$(printf '(%.0s' $(seq 124))1
err=$("$kalven" "$deep" 2>&1 >/dev/null); status=$?
[ $status -eq 3 ] || fail "status $status after an internal error"
grep -q 'The internal error code is 4\.' <<<"$err" || fail "no engine message: $err"
grep -q 'kalven: column 124: internal error 4 (operator stack full)' <<<"$err" || fail "no command message: $err"

"$kalven" --help | grep 'Usage: kalven' >/dev/null || fail "--help"
"$kalven" --version | grep '^kalven [0-9]' >/dev/null || fail "--version"
"$kalven" --frobnicate >/dev/null 2>&1 && fail "unknown option accepted"

profile=$(mktemp); printf '[INTL]\nsDecimal=,\n' >"$profile"
out=$("$kalven" --profile "$profile" '+10/4'); rm -f "$profile"
[ "$out" = "2,5" ] || fail "--profile gave: $out"
echo "kalven command behaves"
