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
case_ 0 'Usage: kalven *'        ''                      -- --hel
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

# An abbreviation of several options is ambiguous, in getopt_long's words.
case_ 2 ''  "kalven: option '--cel=3' is ambiguous; possibilities: '--cell' '--cells'$try" -- --cel=3 +A1
case_ 2 ''  "kalven: option '--ce' is ambiguous; possibilities: '--cell' '--cells'$try" -- --ce A1=1 +A1
case_ 0 '1' ''                                           -- --cell A1=1 +A1  # an exact name is no abbreviation
# Standard input is read once: for cells or for formulas.
case_ 2 ''  "kalven: --cells - and formulas from standard input cannot be combined (give the formulas as arguments or with --file)$try" -- --cells -
case_ 2 ''  "kalven: --cells - and formulas from standard input cannot be combined (give the formulas as arguments or with --file)$try" -- --cells - -f -
case_ 2 ''  "kalven: --cells - (standard input) can be given only once$try" -- --cells - --cells - +A1
# --delimiter, --seed, --functions.
case_ 2 ''  "kalven: invalid delimiter ';;' (one character, not a quotation mark or a line break)$try" -- --delimiter=';;' 1
case_ 2 ''  "kalven: invalid delimiter '\"' (one character, not a quotation mark or a line break)$try" -- --delimiter='"' 1
for bad in x 4294967296 0x100000000 0x -1 ''; do
  case_ 2 '' "kalven: invalid seed '$bad' (0 to 4294967295, or 0x0 to 0xFFFFFFFF)$try" -- --seed "$bad" @RAND
done
# The state 0x1E32321E draws 0x6022AEDF / 2^32 first; the state 0 draws 0x25C2FE09 / 2^32.
case_ 0 $'0.375529222\n0.5378490398' '' -- --seed 0x1E32321E @RAND @RAND
case_ 0 '0.375529222'    ''                              -- --seed=506606110 @RAND
case_ 0 '0.1475065968'   ''                              -- --seed 0 @RAND
case_ 0 '0.1475065968'   ''                              -- --seed 0X0 @RAND
case_ 0 '*'              ''                              -- --seed 4294967295 @RAND
case_ 2 ''  "kalven: invalid function mode 'all' (complete or faithful)$try" -- --functions=all 1
case_ 0 $'AB\n34335'     ''                              -- --functions=complete '@LEFT("ABC",2)' '@DATE(94,1,1)'
case_ 0 $'NA\nNA'        ''                              -- --functions=faithful '@LEFT("ABC";2)' '@DATE(94,1,1)'
# The profile's [KALVEN] Functions, for the command only; --functions wins.
printf '[INTL]\nsDecimal=,\nsList=;\n[KALVEN]\nFunctions=complete\n' >"$work/complete.ini"
printf '[KALVEN]\nFunctions=Complete\n' >"$work/unusable.ini"
printf '\xff\xfe[\0K\0A\0L\0V\0E\0N\0]\0\n\0F\0u\0n\0c\0t\0i\0o\0n\0s\0=\0c\0o\0m\0p\0l\0e\0t\0e\0\n\0' >"$work/utf16.ini"
case_ 0 $'AB\n2,5'       ''                              -- --profile "$work/complete.ini" '@LEFT("ABC";2)' 10/4
case_ 0 'NA'             ''                              -- --profile "$work/complete.ini" --functions=faithful '@LEFT("ABC";2)'
case_ 0 'AB'             ''                              -- --profile "$work/utf16.ini" '@LEFT("ABC",2)'
case_ 0 'NA' "kalven: $work/unusable.ini:2: Functions \"Complete\" is not complete or faithful; faithful is used" \
  -- --profile "$work/unusable.ini" '@LEFT("ABC",2)'
out=$(KALVEN_PROFILE=$work/complete.ini "$kalven" '@ISNA(@NA)' 2>&1)
[[ $out == 1 ]] || { printf 'FAIL: KALVEN_PROFILE with Functions=complete gave %s\n' "$out"; failures=$((failures + 1)); }

# --rows takes formulas on the command line, nothing else for them.
case_ 2 ''  "kalven: option '--he' is ambiguous; possibilities: '--help' '--header'$try" -- --he
case_ 2 ''  "kalven: --header goes with --rows$try"                    -- --header 1
case_ 2 ''  "kalven: --rows needs formulas on the command line$try"    -- --rows "$comma"
case_ 2 ''  "kalven: --rows and --bytecode cannot be combined$try"     -- --rows "$comma" --bytecode +A1
case_ 2 ''  "kalven: --cells - and --rows - cannot be combined (standard input is read once)$try" -- --rows - --cells - +A1

((failures == 0)) || exit 1
echo "kalven options behave"
