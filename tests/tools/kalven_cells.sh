#!/usr/bin/env bash
# The kalven command's cells: --cell NAME=VALUE, --cells FILE.csv and the
# session's :set, :unset and :cells, through the real binary. A table:
# arguments, then the exit status, standard output and standard error they
# give (bash patterns: * matches anything).
set -uo pipefail
kalven=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8
failures=0
printf '+A1\n' >"$work/formulas.txt"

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

# Without cells references are NA; with any, an empty cell is 0.
case_ 0 $'NA\nNA'         ''  -- '+A1' '@SUM(A1..B2)'
case_ 0 $'15\n0\n2'       ''  -- --cell A1=2 --cell A2=3 '@SUM(A1..A9)*A2' '+B7' '@COUNT(A1..IV8192)'
case_ 0 $'text\ntextX\n1' ''  -- --cell 'B2="text"' '+B2' '+B2&"x"' '@COUNT(A1..B9)'
case_ 0 $'NA\nERR\nERR'   ''  -- --cell a1=na --cell '$A$2=ERR' '+A1' '+A2' '@SUM(A1..A2)'
case_ 0 $'say "hi", é\n1' ''  -- --cell 'C3="say ""hi"", é"' '+C3' '@COUNT(C3)'
case_ 0 $'-2500\n0.5'     ''  -- --cell 'IV8192=-2.5E3' --cell Z1=+.5 '+IV8192' '+$Z$1'
case_ 0 '7'               ''  -- --cell A1=1 --cell A1=7 '+A1'  # a later one wins
case_ 0 '{"line":1,"formula":"+A1*2","code":0,"kind":"number","value":3,"text":"3"}' '' -- --json --cell A1=1.5 '+A1*2'
case_ 2 ''  "kalven: --cell A1=x: not a number, a \"string\", NA or ERR$try"  -- --cell A1=x '+A1'
case_ 2 ''  "kalven: --cell A1=: no value$try"                            -- --cell A1= '+A1'
case_ 2 ''  "kalven: --cell IW1=1: not a cell name (A1 to IV8192)$try"    -- --cell IW1=1 '+A1'
case_ 2 ''  "kalven: --cell A0=1: not a cell name (A1 to IV8192)$try"     -- --cell A0=1 '+A1'
case_ 2 ''  "kalven: --cell A1: not NAME=VALUE$try"                       -- --cell A1 '+A1'
case_ 2 ''  "kalven: --cell A1=inf: not a number, a \"string\", NA or ERR$try" -- --cell A1=inf '+A1'
case_ 2 ''  "kalven: --cell A1=\"a\"b\": a quotation mark inside a string must be doubled$try" -- --cell 'A1="a"b"' '+A1'
case_ 2 ''  "kalven: --cell A1=\"€\": \"€\" (U+20AC) is not in code page 1004$try" -- --cell 'A1="€"' '+A1'
case_ 2 ''  "kalven: option '--cell' needs an argument$try"                -- '+A1' --cell

# CSV: RFC 4180 quoting, CR LF or LF, a byte order mark; numbers as a whole
# field are numbers, empty fields empty cells, anything else a string.
printf '\xEF\xBB\xBFa,1,"x,y"\r\n2.5,,"say ""hi"""\r\n\r\n, NA , 7 \r\n"5",""," "\r\n"two\nlines",1e2,-0\n' >"$work/sheet.csv"
case_ 0 $'a\n1\nx,y\n2.5\n0\nsay "hi"\n NA \n14\n5\n0\ntwo\nlines\n100\n0\n12\n3.5' '' -- --cells "$work/sheet.csv" \
  '+A1' '+B1' '+C1' '+A2' '+B2' '+C2' '+B4' '+C4*2' '+A5+1-1' '+B5' '+A6' '+B6' '+C6' '@COUNT(A1..C6)' '@SUM(A1..B4)'
case_ 0 $'9\n1' '' -- --cells "$work/sheet.csv" --cell 'A1=9' '+A1' '+B1'
case_ 0 $'a\n2' '' -- --cell 'A1=9' --cells "$work/sheet.csv" '+A1' '@SUM(B1..B1)+1'
printf 'é,ü\n' >"$work/latin.csv"
case_ 0 'éü' '' -- --cells "$work/latin.csv" '+A1&B1'
printf '1,2\n"open\n' >"$work/open.csv"
case_ 4 '' "kalven: $work/open.csv:2: field 1: a quoted field is not closed" -- --cells "$work/open.csv" '+A1'
printf '1,"a"b\n' >"$work/after.csv"
case_ 4 '' "kalven: $work/after.csv:1: field 2: text after the closing quotation mark of a field" -- --cells "$work/after.csv" '+A1'
printf '1,a"b\n' >"$work/inside.csv"
case_ 4 '' "kalven: $work/inside.csv:1: field 2: a quotation mark inside a field that does not begin with one" -- --cells "$work/inside.csv" '+A1'
printf '1\n2,€\n' >"$work/euro.csv"
case_ 4 '' "kalven: $work/euro.csv:2: field 2: \"€\" (U+20AC) is not in code page 1004" -- --cells "$work/euro.csv" '+A1'
printf '%0256d,1\n' 0 | sed 's/0/0,/g' >"$work/wide.csv"
case_ 4 '' "kalven: $work/wide.csv:1: field 257: more than 256 fields (columns A to IV)" -- --cells "$work/wide.csv" '+A1'
seq 8193 >"$work/long.csv"
case_ 4 '' "kalven: $work/long.csv:8193: field 1: more than 8192 records (rows)" -- --cells "$work/long.csv" '+A1'
seq 8192 >"$work/rows.csv"
case_ 0 $'33558528\n8192' '' -- --cells "$work/rows.csv" '@SUM(A1..A8192)' '@COUNT(A1..IV8192)'
case_ 4 '' "kalven: cannot read $work/none.csv: No such file or directory" -- --cells "$work/none.csv" '+A1'
# An empty file is an empty sheet: its cells are 0, as every host's empty sheet.
: >"$work/empty.csv"
case_ 0 $'0\n0\n0' '' -- --cells "$work/empty.csv" '+A1' '@COUNT(A1..IV8192)' '@SUM(A1..B2)'
printf '\xEF\xBB\xBF' >"$work/mark.csv"
case_ 0 $'0\n0' '' -- --cells "$work/mark.csv" '+A1' '@COUNT(A1..IV8192)'

# --delimiter: the comma unless it says otherwise, whatever the profile.
printf '1;"2,5";x\n' >"$work/semicolon.csv"
printf '[INTL]\nsDecimal=,\nsList=;\n' >"$work/comma.ini"
case_ 0 $'1\n2,5\nx\n3' '' -- --delimiter=';' --cells "$work/semicolon.csv" '+A1' '+B1' '+C1' '@COUNT(A1..IV1)'
printf '1;2;x\n' >"$work/semicolons.csv"
case_ 0 $'1;2;x\n1' '' -- --profile "$work/comma.ini" --cells "$work/semicolons.csv" '+A1' '@COUNT(A1..IV1)'
printf '1\t2\n' >"$work/tabs.csv"
case_ 0 '3' '' -- --delimiter=$'\t' --cells "$work/tabs.csv" '+A1+B1'

# Read as a profile is: a regular file, or standard input for "-"; never a
# device or a FIFO, which is not waited on. The text has bounds: a NUL byte,
# a field past 4096 bytes, a record past 256 fields are errors as soon as
# they are read.
mkfifo "$work/fifo"
case_ 4 '' "kalven: cannot read /dev/zero: not a regular file"   -- --cells /dev/zero '+A1'
case_ 4 '' "kalven: cannot read $work/fifo: not a regular file"  -- --cells "$work/fifo" '+A1'
case_ 4 '' "kalven: cannot read $work: Is a directory"           -- --cells "$work" '+A1'
printf '1,"a\0b"\n' >"$work/nul.csv"
case_ 4 '' "kalven: $work/nul.csv:1: field 2: contains a NUL byte" -- --cells "$work/nul.csv" '+A1'
printf '1\n2,%05000d\n' 0 >"$work/wide-field.csv"
case_ 4 '' "kalven: $work/wide-field.csv:2: field 2: a field longer than 4096 bytes" -- --cells "$work/wide-field.csv" '+A1'
printf '"%04096d"\n' 0 >"$work/longest.csv"
case_ 0 '0' '' -- --cells "$work/longest.csv" '+A1'
# stdin_case STATUS STDOUT STDERR INPUT-COMMAND -- ARGUMENT...: as case_, with
# the command's output on standard input.
stdin_case() {
  local status=$1 want_out=$2 want_err=$3 input=$4; shift 5
  local out err got
  out=$(bash -c "$input" | { timeout 60 "$kalven" "$@" 2>"$work/err"; echo $? >"$work/status"; })
  got=$(<"$work/status"); err=$(<"$work/err")
  if [[ $got != "$status" || $out != "$want_out" || $err != $want_err ]]; then
    printf 'FAIL: %s | kalven %s\n  status %s (want %s)\n  stdout: %s\n  stderr: %s\n' "$input" "$*" "$got" "$status" \
      "$out" "$err"
    failures=$((failures + 1))
  fi
}
stdin_case 0 $'3\n2' '' "printf '1,2\\n'"          -- --cells - '+A1+B1' '@COUNT(A1..IV8192)'
stdin_case 0 '9' '' "printf '+9\\n'"                 -- --cells - -f "$work/formulas.txt"
stdin_case 4 '' 'kalven: -:1: field 1: contains a NUL byte' 'cat /dev/zero' -- --cells - '+A1'
stdin_case 4 '' 'kalven: -:1: field 1: a field longer than 4096 bytes' 'yes x | tr -d "\n"' -- --cells - '+A1'
stdin_case 4 '' 'kalven: -:1: field 257: more than 256 fields (columns A to IV)' 'yes x, | tr -d "\n"' -- --cells - '+A1'
stdin_case 4 '' 'kalven: -:8193: field 1: more than 8192 records (rows)' 'yes 1' -- --cells - '+A1'

# The session: :set, :unset and :cells.
out=$(printf '+A1\n:set A1 5\n:set b2 "x y"\n:set $C$3=NA\n+A1*2\n+B2\n:cells\n:unset A1\n+A1\n:set A0 1\n:set A1\n:unset B2\n:unset C3\n:cells\n+A1\n:quit\n' |
      script -qec "$kalven" /dev/null | tr -d '\r' | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g')
want=(
  '^NA$'
  '^10$'
  '^x y$'
  '^A1      5$'
  '^B2      "x y"$'
  '^C3      NA$'
  '^0$'
  '^kalven: :set A0 1: not a cell name \(A1 to IV8192\)$'
  '^kalven: :set A1: which value\? :set A1 5$'
  '^no cells: references give NA'
)
for pattern in "${want[@]}"; do
  if ! grep -Eq "$pattern" <<<"$out"; then
    printf 'FAIL: the session shows no line %s\n%s\n' "$pattern" "$out"
    failures=$((failures + 1))
  fi
done
# The NA after the last :unset: no cells, no reader.
[[ $(grep -c '^NA$' <<<"$out") == 2 ]] || { printf 'FAIL: references are not NA again\n%s\n' "$out"; failures=$((failures + 1)); }

# Every worker of -j reads the same cells.
for i in $(seq 1 3000); do printf '+A1*%d\n@SUM(A1..B9)&""\n@SUM(A1..B9)\n' "$i"; done >"$work/lines"
"$kalven" --cell A1=2 --cell 'B3=0.25' --cell 'B4="x"' -f "$work/lines" >"$work/serial" 2>&1
"$kalven" -j 4 --cell A1=2 --cell 'B3=0.25' --cell 'B4="x"' -f "$work/lines" >"$work/parallel" 2>&1
if ! cmp -s "$work/serial" "$work/parallel" || ! grep -qx '2.25' "$work/serial"; then
  printf 'FAIL: -j 4 with cells differs from -j 1\n'
  failures=$((failures + 1))
fi

((failures == 0)) || exit 1
echo "kalven cells behave"
