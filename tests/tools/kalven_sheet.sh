#!/usr/bin/env bash
# kalven --sheet FILE.csv: a CSV file computed as a sheet, its values,
# entries (--formulas) or cells (--json), the diagnoses of formulas that do
# not compile, cycles, the function mode, and the bounds of the CSV reader.
# A table: arguments, then the exit status, standard output and standard
# error they give (bash patterns).
set -uo pipefail
kalven=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
failures=0

# case STATUS STDOUT STDERR -- ARGUMENT...
case_() {
  local status=$1 want_out=$2 want_err=$3; shift 4
  local out err got
  out=$("$kalven" "$@" 2>"$work/err"); got=$?; err=$(<"$work/err")
  if [[ $got != "$status" || $out != "$want_out" || $err != $want_err ]]; then
    printf 'FAIL: kalven %s\n  status %s (want %s)\n  stdout: %s\n  stderr: %s\n' "$*" "$got" "$status" "$out" "$err"
    failures=$((failures + 1))
  fi
}
try=$'\n'"Try 'kalven --help'."
q="'"

# Fields entered as typed: numbers, formulas at their own cells (relative
# references seen from there), strings after ' " ^, other text; recalculated
# in dependency order whatever the order of the cells; A1 to the extent.
cat >"$work/sales.csv" <<CSV
item,price,qty,total
pen,2.5,4,+B2*C2
ink,4,3,+B3*C3
,,,@SUM(D2..D3)
${q}+D4,2024-01-05,"say, ""hi""",+D4+1
CSV
case_ 0 $'item,price,qty,total\npen,2.5,4,10\nink,4,3,12\n,,,22\n+D4,2024-01-05,"say, ""hi""",23' '' \
  -- --sheet "$work/sales.csv"
case_ 0 "$(cat "$work/sales.csv")" '' -- --sheet "$work/sales.csv" --formulas
printf '+A2*2,+A3+1\n+B1+1,\n5\n' >"$work/order.csv"  # A1 reads A2, which reads B1, which reads A3
case_ 0 $'14,6\n7,\n5,' '' -- --sheet "$work/order.csv"
case_ 0 $'3\n6' '' -- --sheet - < <(printf '3\n+A1*2\n')
# --json: each cell that holds anything, in reading order.
printf '1,+A1*2\n"x",+1/0\n' >"$work/small.csv"
case_ 0 '{"cell":"A1","kind":"number","value":1,"text":"1"}
{"cell":"B1","kind":"number","value":2,"text":"2","formula":"+A1*2"}
{"cell":"A2","kind":"string","value":"x","text":"x"}
{"cell":"B2","kind":"err","value":null,"text":"ERR","formula":"+1/0"}' '' -- --sheet "$work/small.csv" --json
# The complete function mode unless --functions=faithful. A formula with a
# comma between its arguments is quoted, as any field that holds one.
printf '"abc","@LEFT(A1,2)",@ISERR(1/0)\n' >"$work/functions.csv"
case_ 0 'abc,ab,1' '' -- --sheet "$work/functions.csv"
case_ 0 'abc,NA,NA' '' -- --sheet "$work/functions.csv" --functions=faithful
# A formula that does not compile: named by its field's line, its cell and
# the formula's column; its cell is ERR and the rest is computed.
printf '1,+A1+*2\n"two\nlines",@SUM(A1\n+A1,+C9\n' >"$work/bad.csv"
case_ 1 $'1,ERR\n"two\nlines",ERR\n1,0' "kalven: $work/bad.csv:1: cell B1: column 5: operand expected
kalven: $work/bad.csv:3: cell B2: column 8: missing closing parenthesis" -- --sheet "$work/bad.csv"
printf ',+A1+*2\n' >"$work/one.csv"
case_ 1 '{"cell":"B1","kind":"err","value":null,"text":"ERR","formula":"+A1+*2","offset":4,"reason":"operand expected"}' \
  '*' -- --sheet "$work/one.csv" --json
# A field that begins with "=" is a string, noted once with the hint.
printf '=A2*2,"=SUM(A1:A3)",5\n' >"$work/equals.csv"
case_ 0 '=A2*2,=SUM(A1:A3),5' "kalven: $work/equals.csv:1: cell A1: \"=A2*2\" is a string; hint: formulas begin with + or @: +A2*2
kalven: $work/equals.csv: 2 fields begin with \"=\" and are strings" -- --sheet "$work/equals.csv"
# Cycles: ERR, and what reads them; named.
printf '+B1,+A1,+A1+1\n7,+A1,+A2\n' >"$work/cycle.csv"
case_ 0 $'ERR,ERR,ERR\n7,ERR,7' "kalven: $work/cycle.csv: 2 cells on a cycle, ERR: A1, B1" -- --sheet "$work/cycle.csv"
# The delimiter and the profile's decimal character.
printf '[INTL]\nsDecimal=,\nsList=;\n' >"$work/comma.ini"
printf '2,5;+A1*2;"@SUM(A1;B1)"\n' >"$work/semicolons.csv"
case_ 0 '2,5;5;7,5' '' -- --sheet "$work/semicolons.csv" --delimiter=';' --profile "$work/comma.ini"
case_ 0 '2,5;+A1*2;"@SUM(A1;B1)"' '' -- --sheet "$work/semicolons.csv" --delimiter=';' --profile "$work/comma.ini" --formulas
printf '"2,5",+A1*2,"@SUM(A1;B1)"\n' >"$work/commas.csv"
case_ 0 '"2,5",5,"7,5"' '' -- --sheet "$work/commas.csv" --profile "$work/comma.ini"
# Read with the bounds of --cells; nothing is written for a file that breaks them.
case_ 4 '' "kalven: cannot read /dev/zero: not a regular file" -- --sheet /dev/zero
printf '1\n"open\n' >"$work/open.csv"
case_ 4 '' "kalven: $work/open.csv:2: field 1: a quoted field is not closed" -- --sheet "$work/open.csv"
seq 8193 >"$work/long.csv"
case_ 4 '' "kalven: $work/long.csv:8193: field 1: more than 8192 records (rows)" -- --sheet "$work/long.csv"
printf '1,€\n' >"$work/euro.csv"
case_ 4 '' "kalven: $work/euro.csv:1: field 2: \"€\" (U+20AC) is not in code page 1004" -- --sheet "$work/euro.csv"
case_ 4 '' 'kalven: -:1: field 1: contains a NUL byte' -- --sheet - </dev/zero
: >"$work/empty.csv"
case_ 0 '' '' -- --sheet "$work/empty.csv"
# What --sheet cannot be combined with.
case_ 2 '' "kalven: --sheet takes no formulas ('-', --file or arguments)$try" -- --sheet "$work/small.csv" +A1
case_ 2 '' "kalven: --sheet cannot be combined with --cell, --cells or --rows$try" -- --sheet "$work/small.csv" --cell A1=1
case_ 2 '' "kalven: --sheet and --seed cannot be combined (a sheet's instance is its own)$try" -- --sheet - --seed 1
case_ 2 '' "kalven: --formulas goes with --sheet$try" -- --formulas +1

((failures == 0)) || exit 1
echo "kalven --sheet behaves"
