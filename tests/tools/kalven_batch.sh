#!/usr/bin/env bash
# The kalven command in a batch: one output line per input line in order,
# LINE:COLUMN messages, files, --json, the conversion between UTF-8 and the
# engine's code page, and read and write errors.
set -uo pipefail
kalven=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
# run INPUT ARGUMENT...: stdout (every byte) in $out, stderr in $err, $status.
run() {
  local input=$1; shift
  printf '%b' "$input" | "$kalven" "$@" >"$work/out" 2>"$work/err"; status=$?
  out=$(cat "$work/out"; echo .); out=${out%.}
  err=$(<"$work/err")
}

# Alignment: a failing line and a blank line each give an empty line; CR LF
# and a final line without a newline are lines.
run '1+1\nabc\n\n  \t\n3\r\n+1+*2\n@SUM(1,2)'
[ "$out" = $'2\n\n\n\n3\n\n3\n' ] || fail "alignment: $(od -c "$work/out")"
[ "$err" = $'kalven: 2:1: not a formula: abc\nkalven: 6:4: operand expected: +1+*2' ] || fail "messages: $err"
[ $status -eq 1 ] || fail "status $status after failing lines"

# A NUL byte fails its line, never cuts it short; messages quote 80 characters.
long=abc$(printf 'x%.0s' $(seq 97))
run "1\na\x001\n$long\n2\n"
[ "$out" = $'1\n\n\n2\n' ] || fail "NUL and long lines: $(od -c "$work/out")"
[ "$err" = "kalven: 2:2: contains a NUL byte: a\\01"$'\n'"kalven: 3:1: not a formula: ${long:0:80}..." ] ||
  fail "NUL and long lines: $err"

# Blanks around a formula are no part of it; columns still count them.
run ' 1+1 \n\t+2*3\t\n  abc\n  +1+*2 \n'
[ "$out" = $'2\n6\n\n\n' ] || fail "blanks around: $(od -c "$work/out")"
[ "$err" = $'kalven: 3:3: not a formula:   abc\nkalven: 4:6: operand expected:   +1+*2 ' ] || fail "blanks around: $err"

# A spreadsheet habit gets the engine's hint on a line of its own.
run '=1+1\n@SUM(A1:A3)\n+1+*2\n'
[ "$err" = 'kalven: 1:1: not a formula: =1+1
kalven: 1: hint: formulas begin with + or @: +1+1
kalven: 2:8: unexpected character: @SUM(A1:A3)
kalven: 2: hint: ranges are written A1..A3: @SUM(A1..A3)
kalven: 3:4: operand expected: +1+*2' ] || fail "hints: $err"
run '' 'SUM(1,2)'
[ "$err" = $'kalven: column 1: not a formula\nkalven: hint: functions are written @SUM(: @SUM(1,2)' ] || fail "hint: $err"

# A line longer than 4096 bytes is read that far, the rest skipped: it fails
# as the whole text fails (given as an argument), and its messages and
# --json quote 80 characters.
for long in "+$(printf '1+%.0s' $(seq 3000))1" "abc$(printf 'x%.0s' $(seq 5000))" \
            "+1$(printf ' %.0s' $(seq 5000))x" "+\"$(printf 'é%.0s' $(seq 3000))\"" \
            "$(printf ' %.0s' $(seq 3000))@SUM($(printf '1,%.0s' $(seq 2000))1)"; do
  "$kalven" -- 1 "$long" >"$work/argument" 2>"$work/argument.err"
  printf '1\n%s\n' "$long" | "$kalven" >"$work/cut" 2>"$work/cut.err"
  cmp -s "$work/argument" "$work/cut" && cmp -s "$work/argument.err" "$work/cut.err" ||
    fail "a long line: $(cat "$work/cut.err") / $(cat "$work/argument.err")"
done
grep -q '^kalven: 2:3242: formula too long: ' "$work/cut.err" || fail "a long line: $(cat "$work/cut.err")"
/usr/bin/python3 -c 'print("+" + "1" * 50_000_000); print("+1+1")' >"$work/huge.txt"
run '' -f "$work/huge.txt"
[ "$out" = $'\n2\n' ] && [ "$err" = "kalven: $work/huge.txt:1:243: formula too long: +$(printf '1%.0s' $(seq 79))..." ] ||
  fail "a 50 MB line: $err"
run '' --json -f "$work/huge.txt"
[[ $out == '{"file":"'"$work"'/huge.txt","line":1,"formula":"+'"$(printf '1%.0s' $(seq 79))"'...",'* ]] ||
  fail "--json of a 50 MB line: ${out:0:300}"
rm -f "$work/huge.txt"
formula=+$(printf '1+%.0s' $(seq 100))1
run "$formula\n" --json
/usr/bin/python3 - "$work/out" "$formula" <<'PY' || fail "--json of a long formula: $(cat "$work/out")"
import json, sys
got = json.loads(open(sys.argv[1], encoding="utf-8").read())
assert got["formula"] == sys.argv[2][:80] + "..." and got["value"] == 101, got
PY

# An internal error fails its line only, named, with status 3.
deep=$(printf '(%.0s' $(seq 124))1
run "1\n$deep\n2\n"
[ "$out" = $'1\n\n2\n' ] || fail "internal error line: $out"
[[ $err == *'The internal error code is 4.'*$'\n'"kalven: 2:124: internal error 4 (operator stack full): ${deep:0:80}..." ]] ||
  fail "internal error message: $err"
[ $status -eq 3 ] || fail "status $status after an internal error"

# Several formulas on the command line are numbered; one alone is named by
# its column.
run '' 1 +1+*2
[ "$out" = $'1\n\n' ] && [ "$err" = 'kalven: 2:4: operand expected: +1+*2' ] || fail "arguments: $out / $err"
run '' '@SUM(1,2'
[ "$err" = 'kalven: column 9: missing closing parenthesis' ] || fail "one argument: $err"

# Files, named in messages, in order; '-' is standard input; a file that
# cannot be read is reported and the others are read.
printf '1\nabc\n' >"$work/a.txt"; printf '+1+*2' >"$work/b.txt"
run '7\n' --file "$work/a.txt" -f "$work/missing.txt" --file=- --file "$work/b.txt"
[ "$out" = $'1\n\n7\n\n' ] || fail "files: $out"
[ "$err" = "kalven: $work/a.txt:2:1: not a formula: abc
kalven: cannot read $work/missing.txt: No such file or directory
kalven: $work/b.txt:1:4: operand expected: +1+*2" ] || fail "file messages: $err"
[ $status -eq 4 ] || fail "status $status with a missing file"
run '5\nabc\n' -
[ "$out" = $'5\n\n' ] && [ "$err" = 'kalven: 2:1: not a formula: abc' ] || fail "'-': $out / $err"
run '' --file "$work"
[ "$err" = "kalven: cannot read $work: Is a directory" ] && [ $status -eq 4 ] || fail "a directory: $err"

# --json: one valid object per line, failures in the objects only.
run '+10/4\n+"a\tb"\n@NA\n7/0\n\n+1+*2\n+"""x\\"\n=2*3\n' --json
[ -z "$err" ] || fail "--json wrote messages: $err"
/usr/bin/python3 - "$work/out" <<'PY' || fail "--json: $(cat "$work/out")"
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
assert lines.pop() == "", "no final newline"
got = [json.loads(line) for line in lines]
want = [
    {"line": 1, "formula": "+10/4", "code": 0, "kind": "number", "value": 2.5, "text": "2.5"},
    {"line": 2, "formula": '+"a\tb"', "code": 0, "kind": "string", "value": "A\tB", "text": "A\tB"},
    {"line": 3, "formula": "@NA", "code": 0, "kind": "na", "value": None, "text": "NA"},
    {"line": 4, "formula": "7/0", "code": 0, "kind": "err", "value": None, "text": "ERR"},
    {"line": 5, "formula": "", "code": 0, "kind": "blank", "value": None, "text": ""},
    {"line": 6, "formula": "+1+*2", "code": 19, "kind": "error", "value": None, "text": "",
     "offset": 3, "reason": "operand expected"},
    {"line": 7, "formula": '+"""x\\"', "code": 0, "kind": "string", "value": '"X\\', "text": '"X\\'},
    {"line": 8, "formula": "=2*3", "code": 19, "kind": "error", "value": None, "text": "",
     "offset": 0, "reason": "not a formula", "hint": "formulas begin with + or @: +2*3"},
]
for g, w in zip(got, want):
    assert g == w, (g, w)
    assert list(g) == list(w), ("member order", list(g))
assert len(got) == len(want), len(got)
PY
# An internal error met while compiling has the place it was met.
run "$deep\n" --json
/usr/bin/python3 - "$work/out" <<'PY' || fail "--json of an internal error: $(cat "$work/out")"
import json, sys
got = json.loads(open(sys.argv[1], encoding="utf-8").read())
assert (got["code"], got["offset"], got["reason"]) == (4, 123, "operator stack full"), got
PY
run '+"a"&"b"\n@PMT(1000,0.01,12)\n' --json --file - --file "$work/a.txt"
/usr/bin/python3 - "$work/out" "$work/a.txt" <<'PY' || fail "--json of files: $(cat "$work/out")"
import json, sys
got = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
assert [(g["file"], g["line"]) for g in got] == [("-", 1), ("-", 2), (sys.argv[2], 1), (sys.argv[2], 2)], got
assert got[0]["kind"] == "string" and got[0]["value"] == "AB", got[0]
# The number is the engine's double itself (its arithmetic truncates), not the text.
assert got[1]["value"] == 88.84878867834168 and got[1]["text"] == "88.848788678", got[1]
PY

# UTF-8 in every locale, the C locale of cron, containers and services too:
# converted to the instance's code page and back; what the page cannot hold
# is an error naming the character, with status 1, never bytes changed
# silently; columns count characters.
for locale in C C.UTF-8; do
  export LC_ALL=$locale
  run '+"é"&"ß"\n+"€5"\n+"é"+*2\n+"\xff"\n+"Ú"\n'
  [ "$out" = $'Éß\n\n\n\nÚ\n' ] || fail "$locale: UTF-8 results: $out"
  [ "$err" = 'kalven: 2:3: "€" (U+20AC) is not in code page 1004: +"€5"
kalven: 3:6: operand expected: +"é"+*2
kalven: 4:3: not valid UTF-8 (byte 0xFF): +"'$'\xff''"' ] || fail "$locale: UTF-8 messages: $err"
  [ $status -eq 1 ] || fail "$locale: status $status after characters the page lacks"
  run '' '+"€"'
  [ "$out" = $'\n' ] && [ "$err" = 'kalven: column 3: "€" (U+20AC) is not in code page 1004' ] && [ $status -eq 1 ] ||
    fail "$locale: the euro sign: $(od -An -tx1 "$work/out") / $err / $status"
  run '' --encoding=utf-8 '+"naïve"'
  [ "$out" = $'NAÏVE\n' ] || fail "$locale: --encoding=utf-8: $out"
done
# The instance's code page converts: a profile's CodePage=850 (é is 0x82 there).
printf '[KALVEN]\nCodePage=850\n' >"$work/850.ini"
run '+"é"&"ı"\n+"‚"\n' --profile "$work/850.ini"
[ "$out" = $'Éı\n\n' ] || fail "code page 850: $out"
[ "$err" = 'kalven: 2:3: "‚" (U+201A) is not in code page 850: +"‚"' ] || fail "code page 850: $err"
# A result byte the page leaves undefined (a decimal character 0x81 that a
# profile of the page's own bytes gave) is U+FFFD with a warning.
printf '[INTL]\nsDecimal=\x81\nsList=;\n' >"$work/undefined.ini"
run '+10/4\n' --profile "$work/undefined.ini"
[ "$out" = $'2\uFFFD5\n' ] || fail "undefined byte: $(od -An -tx1 "$work/out")"
[[ $err == *$'\n''kalven: 1: warning: the result holds byte 0x81, undefined in code page 1004; written as U+FFFD' ]] ||
  fail "undefined byte warning: $err"
[ $status -eq 0 ] || fail "status $status after a warning"
# --encoding=native (and --raw): the code page's own bytes both ways; the
# engine upper-cases the letters of its page.
export LC_ALL=C
run '+"\xe9"\n' --encoding=native
[ "$(od -An -tx1 "$work/out")" = ' c9 0a' ] || fail "native: $(od -An -tx1 "$work/out")"
run '+"\xc3\x9a"\n' --raw
[ "$(od -An -tx1 "$work/out")" = ' c3 8a 0a' ] || fail "--raw: $(od -An -tx1 "$work/out")"  # š is a letter of 1004
# --json is UTF-8 whatever the encoding.
run '+"\xe9"\n\xff\n' --json --encoding=native
/usr/bin/python3 - "$work/out" <<'PY' || fail "--json, native: $(cat "$work/out")"
import json, sys
got = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
assert got[0]["formula"] == '+"é"' and got[0]["value"] == "É", got[0]
assert got[1]["formula"] == "ÿ" and got[1]["kind"] == "error", got[1]
PY
run '+"é"\n+"\xff"\n+"€"\n' --json
/usr/bin/python3 - "$work/out" <<'PY' || fail "--json, UTF-8 in the C locale: $(cat "$work/out")"
import json, sys
got = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
assert got[0]["formula"] == '+"é"' and got[0]["value"] == "É", got[0]
assert got[1]["formula"] == '+"\ufffd"' and got[1]["reason"] == "not valid UTF-8 (byte 0xFF)", got[1]
assert got[2]["code"] == 19 and got[2]["offset"] == 2, got[2]
assert got[2]["reason"] == '"€" (U+20AC) is not in code page 1004', got[2]
PY
unset LC_ALL

# Write errors: reported, status 4, at the end too; a closed pipe is quiet.
"$kalven" 1+1 >/dev/full 2>"$work/err"; status=$?
[ $status -eq 4 ] && [ "$(<"$work/err")" = 'kalven: cannot write the output: No space left on device' ] ||
  fail "/dev/full: status $status, $(<"$work/err")"
seq 1 200000 | "$kalven" --json >/dev/full 2>"$work/err"; status=$?
[ $status -eq 4 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "/dev/full, a long input: $status $(<"$work/err")"
seq 1 200000 | "$kalven" 2>"$work/err" | head -1 >/dev/null; status=${PIPESTATUS[1]}
[ ! -s "$work/err" ] && [ $status -eq 141 ] || fail "closed pipe: status $status, $(<"$work/err")"
(trap '' PIPE; seq 1 200000 2>/dev/null | "$kalven" 2>"$work/err" | head -1 >/dev/null; exit "${PIPESTATUS[1]}"); status=$?
[ ! -s "$work/err" ] && [ $status -eq 4 ] || fail "closed pipe, SIGPIPE ignored: status $status, $(<"$work/err")"
echo "kalven batch behaves"
