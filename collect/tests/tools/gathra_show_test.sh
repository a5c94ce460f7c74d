#!/usr/bin/env bash
# gathra-show's command line: a table of arguments with the exit status and
# the line each gives. The calls run on the simulated desktop, where the
# user closes the dialog at once.
#
#   gathra_show_test.sh GATHRA_SHOW
set -u
show=$1
export GATHRA_PLATFORM=sim
work=$(mktemp -d /tmp/gathra-show-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
export GATHRA_METAFILE_DIR=$work
failures=0

# case NAME STATUS PATTERN ARGS...
case_() {
  local name=$1 status=$2 pattern=$3
  shift 3
  local out rc
  out=$("$show" "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL $name: status $rc (expected $status), output:"
    sed 's/^/  | /' <<<"$out"
    failures=$((failures + 1))
  fi
}

# alone_ NAME PATTERN ENV... -- ARGS...: without a desktop the call's
# standard error is one line, matching PATTERN (the display problem, never a
# wait announced first), and its result 0.
alone_() {
  local name=$1 pattern=$2
  shift 2
  local environment=()
  while [ "$1" != "--" ]; do environment+=("$1"); shift; done
  shift
  local out err rc
  err=$(env "${environment[@]}" "$show" "$@" 2>&1 >"$work/out")
  rc=$?
  out=$(cat "$work/out")
  if [ "$rc" -ne 0 ] || [ "$out" != "0" ] || [ "$(wc -l <<<"$err")" -ne 1 ] || ! grep -qE -- "$pattern" <<<"$err"; then
    echo "FAIL $name: status $rc, output \"$out\", standard error:"
    sed 's/^/  | /' <<<"$err"
    failures=$((failures + 1))
  fi
}

case_ Help 0 '^Usage: gathra-show \[OPTION\]\.\.\. MODE TITLE \[VALUE\]$' --help
case_ Version 0 '^gathra-show \(GATHRA\) [0-9]+\.[0-9]+\.[0-9]+$' --version
case_ Call 0 '^0$' 2 "Pictor - TALK.PRE"
case_ CallSaysWhatItWaitsFor 0 '^gathra-show: waiting for a window titled "Pictor - TALK.PRE"; the dialog shows once it exists and ends with OK or Cancel$' 3 "Pictor - TALK.PRE" 7
# A library built without the X11 desktop says that instead.
without_x11='this library was built without the X11 desktop; GATHRA_PLATFORM=sim chooses the simulated one'
alone_ NoDisplaySaysOnlyThat "^gathra: (cannot open display: DISPLAY is not set|$without_x11)\$" \
  -u DISPLAY GATHRA_PLATFORM= -- 2 "Pictor - TALK.PRE"
alone_ NoServerSaysOnlyThat "^gathra: (cannot open display \":59999\"|$without_x11)\$" \
  DISPLAY=:59999 GATHRA_PLATFORM=x11 -- --timeout 5 3 "Pictor - TALK.PRE"
case_ TimeoutSaid 0 ', or after 2\.5 s$' --timeout 2.5 2 "X"
case_ ModeNotANumber 2 '^gathra-show: MODE must be a number from 0 to 4294967295, not "abc"$' abc "X"
case_ ModeTooLarge 2 '^gathra-show: MODE must be a number from 0 to 4294967295, not "4294967296"$' 4294967296 "X"
case_ ValueNotANumber 2 '^gathra-show: VALUE must be a number from 0 to 4294967295, not "-1"$' 2 "X" -1
case_ MissingTitle 2 '^gathra-show: missing TITLE$' 2
case_ MissingBoth 2 '^gathra-show: missing MODE and TITLE$'
case_ TooMany 2 '^gathra-show: too many arguments: MODE TITLE \[VALUE\]$' 2 X 0 extra
case_ BadTimeout 2 '^gathra-show: --timeout needs a number of seconds from 0 to 86400, not "soon"$' --timeout soon 2 X
case_ TimeoutWithoutValue 2 '^gathra-show: --timeout needs a value$' --timeout
case_ UnknownOption 2 '^gathra-show: unknown option --bogus$' --bogus=1 2 X
case_ TryHelp 2 "^Try 'gathra-show --help'.$" -q 2 X

[ "$failures" -eq 0 ] && echo "PASS" && exit 0
exit 1
