#!/usr/bin/env bash
# kalven -j N: the batch on N threads gives byte for byte what one thread
# gives (standard output, standard error, exit status), with --json and
# --bytecode too, across files, a file that cannot be read, and standard
# input; @RAND lines draw one sequence in input order; a line from a pipe is
# answered before the input ends; write errors; the option's checks.
set -uo pipefail
kalven=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
export LC_ALL=C.UTF-8 KALVEN_PROFILE=

# A large mixed input: every kind of line, in an order no block boundary
# keeps together.
/usr/bin/python3 - "$work/input.txt" <<'PY'
import random, sys
random.seed(14)
lines = ["+10/4", "@SUM(1,2,3)*1.5", "@SQRT(2)+@SIN(1)", "@PMT(1000,0.01,12)", "+2^-1", "-2^2", "7/0", "@NA",
         '+"abc"&"def"', '+"' + "x" * 200 + '"&"y"', '+"é"&"ß"', '+"b">"a"', "@IF(0,1,\"s\")",
         "abc", "", "  \t", "+1+*2", "@SUM(1,2", "1,5", '+"€5"', "+" + "(" * 124 + "1", "@SUM(" + "1," * 60 + "1)",
         "a\x00b", "+" + "1" * 300, "+1\r", "\xff", "@COUNT(1,2)"]
out = open(sys.argv[1], "wb")
for i in range(30000):
    text = random.choice(lines)
    data = text.encode("utf-8") if text != "\xff" else b"\xff"
    out.write(data + b"\n")
out.write(b"+99")  # a last line without a line end
PY

# compare NAME ARGUMENT...: -j 1 and -j 4 on the same input, every byte;
# the status in $status.
compare() {
  local name=$1; shift
  "$kalven" -j 1 "$@" <"$work/input.txt" >"$work/out1" 2>"$work/err1"; local status1=$?
  "$kalven" --jobs=4 "$@" <"$work/input.txt" >"$work/out4" 2>"$work/err4"; local status4=$?
  cmp -s "$work/out1" "$work/out4" || fail "$name: standard output differs: $(cmp "$work/out1" "$work/out4")"
  cmp -s "$work/err1" "$work/err4" || fail "$name: standard error differs: $(cmp "$work/err1" "$work/err4")"
  [ $status1 -eq $status4 ] || fail "$name: status $status1 with one thread, $status4 with four"
  [ "$(wc -l <"$work/out1")" -eq 30001 ] || fail "$name: $(wc -l <"$work/out1") output lines"
  status=$status1
}
compare plain
[ $status -eq 3 ] || fail "plain: status $status, not that of an internal error"
grep -q 'The internal error code is 4' "$work/err1" || fail "plain: no engine message"
grep -q 'operand expected' "$work/err1" && grep -q 'contains a NUL byte' "$work/err1" || fail "plain: messages"
compare json --json
compare bytecode --bytecode
compare raw --raw

# Files, a missing one among them, and standard input: the report of the
# missing file stands in its place.
head -c 100000 "$work/input.txt" >"$work/a.txt"
tail -c 50000 "$work/input.txt" >"$work/b.txt"
for j in 1 3; do
  "$kalven" -j $j -f "$work/a.txt" -f "$work/missing.txt" -f - -f "$work/b.txt" <"$work/a.txt" \
    >"$work/files.out$j" 2>"$work/files.err$j"
  echo $? >"$work/files.status$j"
done
cmp -s "$work/files.out1" "$work/files.out3" && cmp -s "$work/files.err1" "$work/files.err3" &&
  cmp -s "$work/files.status1" "$work/files.status3" || fail "files: -j 3 differs from -j 1"
grep -q "cannot read $work/missing.txt" "$work/files.err3" && [ "$(<"$work/files.status3")" -eq 4 ] ||
  fail "files: the missing file"

# @RAND: its values depend on the moment the library was loaded, so two runs
# differ; within a run the lines draw one sequence, as on one thread: no
# value comes twice (each worker drawing its own sequence would repeat
# every value).
{ for i in $(seq 3000); do echo "@RAND"; echo "+$i"; echo "@rand*2"; done; } >"$work/random.txt"
"$kalven" -j 4 -f "$work/random.txt" >"$work/random.out" || fail "@RAND: status $?"
cmp -s <(seq 1 3000) <(awk 'NR % 3 == 2' "$work/random.out") || fail "@RAND: the lines between"
[ "$(awk 'NR % 3 == 1' "$work/random.out" | sort | uniq -d | wc -l)" -eq 0 ] || fail "@RAND: a value came twice"
[ "$(awk 'NR % 3 == 1' "$work/random.out" | sort -u | wc -l)" -eq 3000 ] || fail "@RAND: not 3000 values"

# --seed: every run draws the same numbers, with any number of threads; the
# state 0x1E32321E draws 0x6022AEDF / 2^32 first.
"$kalven" --seed 0x1E32321E -j 1 -f "$work/random.txt" >"$work/seeded1" || fail "--seed -j 1: status $?"
"$kalven" --seed 0x1E32321E -j 4 -f "$work/random.txt" >"$work/seeded4" || fail "--seed -j 4: status $?"
cmp -s "$work/seeded1" "$work/seeded4" || fail "--seed: -j 4 differs from -j 1"
[ "$(head -1 "$work/seeded4")" = 0.375529222 ] || fail "--seed: first number $(head -1 "$work/seeded4")"

# --functions=complete (and the profile's Functions=complete) reach every worker.
{ for i in $(seq 2000); do echo "@LEFT(\"ABCDEF\",$((i % 7)))"; echo "@DATE(94,1,$((i % 28 + 1)))"; echo "@ISERR(1/0)"; done; } \
  >"$work/complete.txt"
printf '[KALVEN]\nFunctions=complete\n' >"$work/complete.ini"
"$kalven" --functions=complete -f "$work/complete.txt" >"$work/complete1" || fail "--functions -j 1: status $?"
"$kalven" --functions=complete -j 4 -f "$work/complete.txt" >"$work/complete4" || fail "--functions -j 4: status $?"
"$kalven" --profile "$work/complete.ini" -j 3 -f "$work/complete.txt" >"$work/profile3" || fail "Functions -j 3: $?"
cmp -s "$work/complete1" "$work/complete4" && cmp -s "$work/complete1" "$work/profile3" ||
  fail "--functions=complete: -j 4 differs from -j 1"
[ "$(sed -n '1p;2p;3p' "$work/complete4" | tr '\n' ' ')" = 'A 34336 1 ' ] || fail "--functions=complete: not computed"

# A line from a pipe is answered while the input is still open.
mkfifo "$work/pipe"
"$kalven" -j 4 <"$work/pipe" >"$work/pipe.out" &
pid=$!
exec 3>"$work/pipe"
echo "+6*7" >&3
for _ in $(seq 100); do [ -s "$work/pipe.out" ] && break; sleep 0.05; done
[ "$(<"$work/pipe.out")" = 42 ] || fail "pipe: no answer before the input ended"
exec 3>&-
wait $pid || fail "pipe: status $?"

# Write errors: reported once, status 4; a closed pipe is quiet.
seq 1 200000 | "$kalven" -j 4 >/dev/full 2>"$work/err"; status=$?
[ $status -eq 4 ] && [ "$(<"$work/err")" = 'kalven: cannot write the output: No space left on device' ] ||
  fail "/dev/full: status $status, $(<"$work/err")"
seq 1 200000 | "$kalven" -j 4 2>"$work/err" | head -1 >/dev/null
[ ! -s "$work/err" ] || fail "closed pipe: $(<"$work/err")"

# The option: 1 to 256 threads.
for bad in 0 257 x 1x ''; do
  "$kalven" -j "$bad" 1 >/dev/null 2>"$work/err"; status=$?
  [ $status -eq 2 ] && grep -q "invalid number of jobs '$bad' (1 to 256)" "$work/err" ||
    fail "-j '$bad': status $status, $(<"$work/err")"
done
[ "$("$kalven" -j 256 1+1 @SUM\(1,2\))" = $'2\n3' ] || fail "-j 256 with formulas"
"$kalven" --jobs 2>"$work/err"; [ $? -eq 2 ] && grep -q "option '--jobs' needs an argument" "$work/err" ||
  fail "--jobs without a number: $(<"$work/err")"
echo "kalven -j behaves"
