#!/usr/bin/env bash
# gathra-sim as its users meet it: every bad scenario input is one
# "FILE:LINE: message" (or a pointed usage error) and exit status 2, never an
# abort; a rehearsal leaves no file in the current directory and no
# shared-memory object behind.
#
#   gathra_sim_test.sh GATHRA_SIM
set -u
sim=$1
work=$(mktemp -d /tmp/gathra-sim-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

# expect NAME STATUS PATTERN -- ARGS...   (the scenario text on standard input)
expect() {
  local name=$1 status=$2 pattern=$3
  shift 4
  local out rc
  out=$("$sim" "$@" 2>&1)
  rc=$?
  if [ "$rc" -ne "$status" ] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL $name: status $rc (expected $status), output:"
    sed 's/^/  | /' <<<"$out"
    failures=$((failures + 1))
  fi
}

mkdir -p dir lib-with-dir/TEMP01.MET lib-with-link
ln -s "$work/victim" lib-with-link/TEMP01.MET
printf 'untouched' >victim

expect ScenarioIsADirectory 2 '^gathra-sim: cannot read dir: Is a directory$' -- dir </dev/null
expect EmptyLibraryPath 2 '^-:1: the library path is empty$' -- - <<<'library ""'
expect DesktopOutOfRange 2 '^-:1: the width must be a number from 1 to 32767, not "4294967295"$' -- - <<<'desktop 4294967295 768'
expect ModeOutOfRange 2 '^-:1: the mode must be a number from 0 to 4294967295, not "4294967296"$' -- - <<<'call 4294967296 "x"'
expect AdvanceOutOfRange 2 '^-:1: the milliseconds must be a number from 0 to 86400000' -- - <<<'advance 99999999999'
expect MenuItemOutOfRange 2 '^-:2: a menu item must be a number from 0 to 65535, not "70000"$' -- - \
  <<<$'window w "W"\nmenu w 70000 enabled'
expect UnknownKey 2 '^-:2: a key is one of Escape, Tab, Space, not "Enter"$' -- - <<<$'call 0 "x"\n  key Enter'
expect EveryBadLineReported 2 '^-:3: unknown step "clik"$' -- - <<<$'library ""\nwindow w "W"\nclik 1'
expect MetafileIsADirectory 1 '^-:2: expected no .*/lib-with-dir/TEMP01.MET, got a directory$' -- - \
  <<<$'library "lib-with-dir/libgathra.so.1"\nexpect metafile absent'
expect ShowWithADirectory 0 'lib-with-dir/TEMP01.MET: a directory$' -- - <<<$'library "lib-with-dir/libgathra.so.1"\nshow'
expect OldMetafileThroughALink 2 '^-:2: cannot write .*/lib-with-link/TEMP01.MET: it is a symbolic link$' -- - \
  <<<$'library "lib-with-link/libgathra.so.1"\nold-metafile "x"'
[ "$(cat victim)" = untouched ] || { echo "FAIL: old-metafile wrote through the link"; failures=$((failures + 1)); }
expect ResultWhileTheDialogIsOpen 2 '^-:2: the dialog is still open: the steps after "call" run inside the dialog until one ends it' -- - \
  <<<$'call 2 "X"\nexpect result 5'
expect ClickWithoutADialog 2 '^-:1: no dialog is open: "click" runs between "call" and the step that ends the dialog$' -- - <<<'click 2'
expect UnknownOption 2 "^Try 'gathra-sim --help'.$" -- --bogus </dev/null
expect NoScenario 2 '^gathra-sim: no scenario given$' -- </dev/null
expect Version 0 '^gathra-sim \(GATHRA\) [0-9]+\.[0-9]+\.[0-9]+$' -- --version </dev/null
expect Help 0 '^Usage: gathra-sim ' -- --help </dev/null

# By default the library file and TEMP01.MET lie in a directory of the
# run's own, which goes at the end; no shared-memory object is made (the
# desktop keeps its flags to itself: not even the block its name would give).
export GATHRA_SHM_NAME="/gathra-sim-test-$$"
out=$("$sim" - <<<$'old-metafile "x"\ncall 0 "x"\nshow' 2>&1)
place=$(sed -n 's/^  \(\/.*\)\/TEMP01.MET: .*/\1/p' <<<"$out")
if [ -z "$place" ] || [ -e "$place" ] || [ -e TEMP01.MET ] || [ -e libgathra.so.1 ]; then
  echo "FAIL DefaultLibraryPlace: the rehearsal left files (place \"$place\"):"
  sed 's/^/  | /' <<<"$out"
  ls
  failures=$((failures + 1))
fi
if ls /dev/shm 2>/dev/null | grep -qE "^gathra-sim"; then
  echo "FAIL: a shared-memory object was left behind: $(ls /dev/shm | grep -E '^gathra-sim')"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "PASS" && exit 0
exit 1
