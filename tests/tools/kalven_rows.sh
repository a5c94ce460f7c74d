#!/usr/bin/env bash
# kalven --rows FILE.csv FORMULA...: each formula for every record, as
# kalven_run_rows runs it. A table: arguments, then the exit status,
# standard output and standard error they give (bash patterns); then -j N
# against one thread, @RAND in order, the bounds of the CSV reader, and a
# table longer than a sheet.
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
printf 'price,qty,note\n2.5,4,pen\n4,3,"ink, blue"\n10,0.5,\n"x",,é\n' >"$work/sales.csv"
sales=$work/sales.csv
printf '[INTL]\nsDecimal=,\nsList=;\n' >"$work/comma.ini"

# Each record stands in row 1: relative and absolute references to it read
# its fields; a field missing or empty is an empty cell; strings, NA and ERR
# results; CSV quoting of what needs it.
case_ 0 $'10,pen\n12,"ink, blue"\n5,ERR\n0,é' '' -- --rows "$sales" --header '+A1*B1' '+C1&""'
case_ 0 $'1,0\n1,0\n1,0\nERR,0' '' -- --rows "$sales" --header '+A1/$A$1' '+D1'
case_ 0 $'price,0\nERR,10\nERR,12\nERR,5\nx,0' '' -- --rows "$sales" '+A1&""' '+A1*B1'
case_ 0 $'"SAY ""HI""",NA,ERR,NA\n"SAY ""HI""",NA,ERR,NA\n"SAY ""HI""",NA,ERR,NA\n"SAY ""HI""",NA,ERR,NA' '' \
  -- --rows "$sales" --header '+"say ""hi"""' '@NA' '+1/0' '@LEFT(C1,1)' --functions=faithful
# Outside the record's row, the cells of --cell (empty without them).
case_ 0 $'20\n24\n10\n0' '' -- --rows "$sales" --header --cell A2=2 '+A1*B1*A2'
case_ 0 $'100\n100\n100\n100' '' -- --rows "$sales" --header --cell 'B7=100' '+B7'
# The delimiter and the profile's decimal character, in and out.
printf '2.5;x\n4;y\n10;z\n' >"$work/semicolons.csv"
case_ 0 $'0,625;1\n1;1\n2,5;1' '' -- --rows "$work/semicolons.csv" --delimiter=';' --profile "$work/comma.ini" \
  '+A1/4' '@COUNT(A1..B1)-1'
case_ 0 $'"0,625"\n1\n"2,5"\n0' '' -- --rows "$sales" --header --profile "$work/comma.ini" '+A1/4'
# The function mode, --seed.
case_ 0 $'p\ni\n\né' '' -- --rows "$sales" --header --functions=complete '@LEFT(@S(C1..C1),1)'
printf '1\n2\n' >"$work/two.csv"
case_ 0 $'0.375529222\n0.5378490398' '' -- --rows "$work/two.csv" --seed 0x1E32321E '@RAND'
# --json: one object per record.
printf 'x,y,z\n2.5,4,pen\n' >"$work/one.csv"
case_ 1 '{"record":1,"line":2,"results":[{"code":0,"kind":"number","value":10,"text":"10"},{"code":0,"kind":"string","value":"pen","text":"pen"},{"code":19,"kind":"error","value":null,"text":"","offset":3,"reason":"operand expected"}]}' '' \
  -- --rows "$work/one.csv" --header --json '+A1*B1' '+C1&""' '+1+*2'
# A formula that does not compile: reported once, before any record, as the
# batch reports it; its field is empty in every record.
case_ 1 $',10\n,12\n,5\n,0' 'kalven: 1:4: operand expected: +1+*2' -- --rows "$sales" --header '+1+*2' '+A1*B1'
case_ 1 '' $'kalven: column 1: not a formula\nkalven: hint: formulas begin with + or @: +A1*2' \
  -- --rows "$sales" --header '=A1*2'
# An internal error fails its record's field, named; the run goes on.
case_ 3 $',2\n,4' "*The internal error code is 15.*kalven: -:1: internal error 15 (evaluation stack full): @SUM(1,2,3,*
*kalven: -:2: internal error 15 (evaluation stack full): @SUM(1,2,3,*" \
  -- --rows - "@SUM($(seq -s, 61))+A1" '+A1*2' < <(printf '1\n2\n')
# The file as --cells reads it: a regular file or standard input, bounded.
mkfifo "$work/fifo"
case_ 4 '' "kalven: cannot read $work/fifo: not a regular file" -- --rows "$work/fifo" '+A1'
case_ 4 '' "kalven: cannot read $work/none.csv: No such file or directory" -- --rows "$work/none.csv" '+A1'
printf '1\n2\n"open\n' >"$work/open.csv"
case_ 4 $'2\n4' "kalven: $work/open.csv:3: field 1: a quoted field is not closed" -- --rows "$work/open.csv" '+A1*2'
case_ 4 '' 'kalven: -:1: field 1: contains a NUL byte' -- --rows - '+A1' </dev/zero
printf '1\n2,€\n3\n' >"$work/euro.csv"
case_ 4 '2' "kalven: $work/euro.csv:2: field 2: \"€\" (U+20AC) is not in code page 1004" -- --rows "$work/euro.csv" '+A1*2+B1'
: >"$work/empty.csv"
case_ 0 '' '' -- --rows "$work/empty.csv" '+A1'

# No limit of 8192 records; -j N gives every byte one thread gives, with
# @RAND in input order (seeded, the same at every run).
/usr/bin/python3 - "$work/table.csv" <<'PY'
import random, sys
random.seed(27)
with open(sys.argv[1], "w") as out:
    for i in range(30000):
        kind = random.random()
        a = str(random.randint(-50, 50)) if kind > 0.1 else random.choice(["", "x", '"a,b"', "é"])
        out.write("%s,%s,%.3f\n" % (a, random.randint(0, 9), random.random() * 100))
PY
formulas=('+A1*B1+C1' '@SUM(A1..C1)' '@IF(A1>0,"pos","neg")' '@ROUND(C1/(B1+1),2)' '@RAND*0+A1' '@RAND' '+A1&""')
"$kalven" --seed 99 --rows "$work/table.csv" "${formulas[@]}" >"$work/one" 2>&1; one=$?
"$kalven" --seed 99 -j 4 --rows "$work/table.csv" "${formulas[@]}" >"$work/four" 2>&1; four=$?
"$kalven" --seed 99 -j 4 --json --rows "$work/table.csv" "${formulas[@]}" >"$work/json" 2>&1
if ! cmp -s "$work/one" "$work/four" || [[ $one != 0 || $four != 0 ]] || [[ $(wc -l <"$work/one") != 30000 ]]; then
  printf 'FAIL: --rows -j 4 differs from -j 1 (%s, %s)\n' "$one" "$four"; failures=$((failures + 1))
fi
# Each record's values are what the formula gives as a text naming the cells.
/usr/bin/python3 - "$work/table.csv" "$work/json" "$kalven" <<'PY' || failures=$((failures + 1))
import csv, json, subprocess, sys
records = list(csv.reader(open(sys.argv[1], encoding="utf-8")))
got = [json.loads(line) for line in open(sys.argv[2], encoding="utf-8")]
assert [g["record"] for g in got] == list(range(1, 30001))
for k in range(0, 30000, 997):
    cells = []
    for column, field in zip("ABC", records[k]):
        if field == "":
            continue
        try:
            float(field)
            cells += ["--cell", "%s1=%s" % (column, field)]
        except ValueError:
            cells += ["--cell", '%s1="%s"' % (column, field.replace('"', '""'))]
    want = subprocess.run([sys.argv[3], "--json", "--cell", "Z9=0"] + cells +
                          ["+A1*B1+C1", "@SUM(A1..C1)", '@IF(A1>0,"pos","neg")', "@ROUND(C1/(B1+1),2)", '+A1&""'],
                          capture_output=True, text=True).stdout.splitlines()
    results = [r for i, r in enumerate(got[k]["results"]) if i not in (4, 5)]
    for w, r in zip(want, results):
        w = json.loads(w)
        assert (w["kind"], w["value"], w["text"]) == (r["kind"], r["value"], r["text"]), (k, w, r)
PY

((failures == 0)) || exit 1
echo "kalven --rows behaves"
