#!/usr/bin/env bash
# The kalven command's options, as a table: arguments, then the exit status,
# standard output and standard error they give (bash patterns: * matches
# anything).
set -uo pipefail
kalven=$1
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
printf '[INTL]\nsDecimal=,\nsList=;\n' >"$work/comma.ini"
mkfifo "$work/fifo"
comma=$work/comma.ini
failures=0

# case STATUS STDOUT STDERR -- ARGUMENT...
case_() {
  local status=$1 want_out=$2 want_err=$3; shift 4
  local out err got
  out=$("$kalven" "$@" 2>"$work/err"); got=$?; err=$(<"$work/err")
  if [[ $got != "$status" || $out != $want_out || $err != $want_err ]]; then
    printf 'FAIL: kalven %s\n  status %s (want %s)\n  stdout: %s\n  stderr: %s\n' "$*" "$got" "$status" "$out" "$err"
    failures=$((failures + 1))
  fi
}
try=$'\n'"Try 'kalven --help'."

case_ 0 'Usage: kalven *Exit status:*' ''                -- -h
case_ 0 'Usage: kalven *'        ''                      -- --help 1+1
case_ 0 'Usage: kalven *'        ''                      -- --he
case_ 0 'kalven [0-9]*.[0-9]*.[0-9]*' ''                 -- -V
case_ 0 'kalven [0-9]*'          ''                      -- --version
case_ 2 ''  "kalven: unknown option '--frobnicate'$try"  -- --frobnicate 1+1
case_ 2 ''  "kalven: unknown option '--frob'$try"        -- --frob=1 1+1
case_ 2 ''  "kalven: unknown option '-x'$try"            -- -x
case_ 2 ''  "kalven: option '--file' needs an argument$try" -- --file
case_ 2 ''  "kalven: option '-p' needs an argument$try"  -- -p
case_ 2 ''  "kalven: option '--json' takes no argument$try" -- --json=yes 1
case_ 2 ''  "kalven: option '--help' takes no argument$try" -- --help=me
case_ 2 ''  "kalven: --json and --bytecode cannot be combined$try" -- --json --bytecode 1
case_ 2 ''  "kalven: formulas and input files ('-' or --file) cannot be combined$try" -- 1+1 -
case_ 4 ''  "kalven: cannot read the profile $work/none.ini: No such file or directory" -- --profile "$work/none.ini" 1
case_ 4 ''  "kalven: cannot read the profile $work: Is a directory" -- --profile "$work" 1
case_ 4 ''  "kalven: cannot read the profile $work/fifo: not a regular file" -- --profile "$work/fifo" 1
case_ 0 '2,5'  ''                                        -- --profile="$comma" 10/4
case_ 0 '2,5'  ''                                        -- --profile "$comma" 10/4
case_ 0 '2,5'  ''                                        -- -p"$comma" 10/4
case_ 0 '2,5'  ''                                        -- 10/4 -p "$comma"
# A formula that begins with "-" and no letter is no option; after "--"
# nothing is.
case_ 0 $'-4\n-3.1415926536\n0.5' ''                     -- -2^2 -@PI -.5+1
case_ 0 'NA'   ''                                        -- -- -A1
case_ 1 ''     'kalven: column 3: row number expected'   -- -- -h
case_ 1 '2'    'kalven: 2:2: formula ends too early: -'  -- -- 1+1 -
case_ 0 '05 02 00 05 03 00 05 04 00 09 04 0B 03' ''      -- '2*(3+4)' --bytecode
case_ 0 '{"line":1,"formula":"1+1",*}' ''                -- 1+1 --json
case_ 2 ''  "kalven: invalid encoding 'latin1' (utf-8 or native)$try" -- --encoding=latin1 1
case_ 2 ''  "kalven: option '--encoding' needs an argument$try" -- --encoding
case_ 0 'É'    ''                                        -- --encoding=native --encoding=utf-8 '+"é"'

((failures == 0)) || exit 1
echo "kalven options behave"
