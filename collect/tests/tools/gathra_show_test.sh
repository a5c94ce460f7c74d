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

case_ Help 0 '^Usage: gathra-show \[OPTION\]\.\.\. MODE TITLE \[VALUE\]$' --help
case_ Version 0 '^gathra-show \(GATHRA\) [0-9]+\.[0-9]+\.[0-9]+$' --version
case_ Call 0 '^0$' 2 "Pictor - TALK.PRE"
case_ CallSaysWhatItWaitsFor 0 '^gathra-show: waiting for a window titled "Pictor - TALK.PRE"; the dialog shows once it exists and ends with OK or Cancel$' 3 "Pictor - TALK.PRE" 7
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
