#!/usr/bin/env bash
# Runs SHOWCCDIALOG on real windows: a private Xvfb server, gathra-show as
# the caller, gathra-demo-source as the source application, xdotool as the
# user. Saves a screenshot of the dialog as a test artefact.
#
#   desktop_test.sh CASE TOOLS_DIR LIBRARY_FILE ARTEFACT_DIR
#
# CASE: slide (mode 2 end to end), range-disabled (mode 1, item 771
# disabled), range-rich-text (mode 1, rich text on offer), handouts (mode 3,
# third layout), done (mode 2, Done), keep-on-top (mode 2, the source's
# window raised over the dialog), close (mode 3 closed from the
# window manager's frame), not-saved (mode 2, TEMP01.MET cannot be
# written), keys (Tab, Space and Escape in both dialogs), display-lost and
# display-lost-handouts (the X server ends while the dialog waits), timeout
# (gathra-show --timeout), handouts-label (a layout chosen by its words). Exit status 0 passed, 1 failed, 77 skipped (no
# Xvfb, xdotool or xwininfo; close: no window manager).
set -u

case_name=$1
tools=$2
library=$3
artefacts=$4

skip() { echo "SKIP: $*"; exit 77; }
fail() {
  echo "FAIL: $*"
  [ -s "$work/show.err" ] && sed "s/^/gathra-show: /" "$work/show.err"
  [ -s "$work/xvfb.log" ] && sed "s/^/Xvfb: /" "$work/xvfb.log" | tail -n 20
  [ -s "$work/wm.log" ] && sed "s/^/openbox: /" "$work/wm.log" | tail -n 20
  exit 1
}

command -v Xvfb >/dev/null || skip "Xvfb is not installed (Debian package xvfb)"
command -v xdotool >/dev/null || skip "xdotool is not installed (Debian package xdotool)"
command -v xwininfo >/dev/null || skip "xwininfo is not installed (Debian package x11-utils)"

work=$(mktemp -d /tmp/gathra-x11-XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Polls COMMAND every 0.1 s for at most SECONDS seconds.
wait_for() {
  local seconds=$1
  shift
  local tries=$((seconds * 10))
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# The server tells its display's number once it listens. Each case asks
# for a number of its own (GATHRA_TEST_DISPLAY), so that no case starts its
# server on a number another case's server is just leaving (Xvfb would then
# take the stale lock and lose its sockets to the leaving server); when
# that number is taken (another test run on the same machine), it tries
# random numbers far from the others, never the lowest free one, which is
# the one a leaving server has just given up. The server does not reset
# when its last client leaves: the cases' own short-lived clients (xprop,
# xdotool) would otherwise reset it under a client that is just
# connecting. A window manager
# (openbox) frames the windows when it is installed; without one the
# dialogs run on the bare server.
start_server() {  # [DISPLAY]
  : >"$work/display"
  Xvfb ${1:+"$1"} -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset 5>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  wait_for 30 sh -c "test -s '$work/display' || ! kill -0 $xvfb_pid 2>/dev/null"
  [ -s "$work/display" ]
}
started=false
for try in 1 2 3 4 5 6; do
  if [ $try = 1 ] && [ -n "${GATHRA_TEST_DISPLAY:-}" ]; then
    number=$GATHRA_TEST_DISPLAY
  else
    number=$((1000 + RANDOM % 30000))
  fi
  if start_server ":$number"; then
    started=true
    break
  fi
done
$started || fail "Xvfb did not start"

pids+=("$xvfb_pid")
export DISPLAY=":$(head -n 1 "$work/display")"
if command -v openbox >/dev/null && [ "${GATHRA_TEST_WM:-openbox}" != none ]; then
  openbox --sm-disable >"$work/wm.log" 2>&1 &
  pids+=($!)
  wm=openbox
  wait_for 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
    fail "openbox did not start"
fi
# A flags block of this case's own (the library adds the user id), so
# cases running side by side never see each other's flags.
export GATHRA_SHM_NAME="/gathra-x11-test-$$"
unset GATHRA_PLATFORM
trap 'cleanup; rm -f "/dev/shm${GATHRA_SHM_NAME}-$(id -u)"' EXIT

# Under LeakSanitizer, what GTK keeps to the end of the process is no leak.
export LSAN_OPTIONS="suppressions=$(dirname "$0")/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

# The library lies in the scratch directory: TEMP01.MET goes there.
cp -L "$library" "$work/libgathra.so.1"
export LD_LIBRARY_PATH="$work"

show() {  # [OPTION]... MODE TITLE
  "$tools/gathra-show" "$@" >"$work/show.out" 2>"$work/show.err" &
  show_pid=$!
  pids+=("$show_pid")
}
source_app() {  # OPTIONS... TITLE
  "$tools/gathra-demo-source" "$@" >"$work/source.out" 2>"$work/source.err" &
  pids+=($!)
}
find_window() { xdotool search --name "^$1\$" 2>/dev/null | head -n 1; }
visible_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
exists() { [ -n "$(find_window "$1")" ]; }
shown() { [ -n "$(visible_window "$1")" ]; }
finished() { ! kill -0 "$show_pid" 2>/dev/null; }
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Whether window A lies above window B: the window manager's stacking list
# (bottom first), else the root's children as xwininfo lists them (top
# first).
above() {  # A B
  local a b order
  a=$(printf '0x%x' "$1")
  b=$(printf '0x%x' "$2")
  order=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed -n 's/.*# //p' | tr -d ',' | tr ' ' '\n' | tac)
  [ -n "$order" ] || order=$(xwininfo -root -children | grep -oE '^ +0x[0-9a-f]+' | tr -d ' ')
  local first
  first=$(grep -xE "$a|$b" <<<"$order" | head -n 1)
  [ "$first" = "$a" ]
}

# Waits until the dialog TITLE is hidden while searching, starts the source,
# then waits until the dialog shows at the bottom right of the screen.
dialog_appears_with_source() {  # DIALOG_TITLE SOURCE_OPTIONS... SOURCE_TITLE
  local dialog=$1
  shift
  wait_for 30 exists "$dialog" || fail "the dialog \"$dialog\" was not created"
  sleep 1.2  # a tick of the search timer passes without the source
  shown "$dialog" && fail "the dialog shows before its source window exists"
  source_app "$@"
  wait_for 30 shown "$dialog" || fail "the dialog did not show when its source window appeared"
  window=$(visible_window "$dialog")
  wait_for 15 frame_geometry || fail "the dialog's geometry cannot be read"
  [ $((X + WIDTH)) -eq 1024 ] || fail "the dialog's right edge is at $((X + WIDTH)), not 1024"
  [ $((Y + HEIGHT)) -eq $((768 - 20)) ] || fail "the dialog's bottom edge is at $((Y + HEIGHT)), not 748"
}

# The dialog window's frame: X Y WIDTH HEIGHT of the window and the window
# manager's frame around it (CX CY: the window's own size).
frame_geometry() {
  local info left=0 right=0 top=0 bottom=0
  info=$(xwininfo -id "$window") || return 1
  X=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  Y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  CX=$(sed -n 's/^ *Width: *//p' <<<"$info")
  CY=$(sed -n 's/^ *Height: *//p' <<<"$info")
  local extents
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p')
  if [ -n "$extents" ]; then
    IFS=', ' read -r left right top bottom <<<"$extents"
  fi
  X=$((X - left))
  Y=$((Y - top))
  WIDTH=$((CX + left + right))
  HEIGHT=$((CY + top + bottom))
  [ -n "$CX" ]
}

# Clicks at a point given in dialog units of a dialog CX x CY units large.
click_at() {  # UNITS_X UNITS_Y CX CY
  local px=$(( (2 * $1 * CX + $3) / (2 * $3) ))
  local py=$(( CY - (2 * $2 * CY + $4) / (2 * $4) ))
  xdotool mousemove --window "$window" "$px" "$py" click 1
}

# Gives the dialog the keyboard: the pointer rests on a blank spot of it
# (on a bare server the focus follows the pointer) and clicks there (a
# window manager then activates it).
focus_dialog() {  # BLANK_UNITS_X BLANK_UNITS_Y CX CY
  click_at "$@"
  if [ -n "${wm:-}" ]; then
    wait_for 30 active "$window" || fail "the dialog did not become the active window"
  fi
}

screenshot() {  # NAME
  command -v import >/dev/null || { echo "no screenshot: ImageMagick's import is missing"; return 0; }
  mkdir -p "$artefacts"
  import -window root "$artefacts/$1-screen.png"
  import -window root -crop "$((WIDTH + 16))x$((HEIGHT + 16))+$((X - 8))+$((Y - 8))" +repage "$artefacts/$1.png"
}

result_is() {  # EXPECTED
  wait_for 30 finished || fail "SHOWCCDIALOG did not return"
  local got
  got=$(cat "$work/show.out")
  [ "$got" = "$1" ] || fail "SHOWCCDIALOG returned \"$got\", expected $1"
}

case "$case_name" in
  slide)
    printf 'OS2-MF\0\001\002\377 slide 3\n' >"$work/picture.met"
    printf 'last week' >"$work/TEMP01.MET"
    show 2 "Pictor - TALK.PRE"
    dialog_appears_with_source "Collect & Copy" --picture "$work/picture.met" "Pictor - TALK.PRE"
    screenshot gathra-collect
    click_at 160 33 196 48  # "Copy to Scrivo"
    result_is 1
    grep -qx "command 832" "$work/source.out" || fail "the source did not receive command 832"
    cmp -s "$work/picture.met" "$work/TEMP01.MET" || fail "TEMP01.MET does not hold the source's picture"
    [ "$(stat -c %a "$work/TEMP01.MET")" = 600 ] || fail "TEMP01.MET has mode $(stat -c %a "$work/TEMP01.MET"), not 600"
    ;;
  range-disabled)
    show 1 "Tabula - BUDGET.TAB"
    dialog_appears_with_source "Collect & Copy" --disabled "Tabula - BUDGET.TAB"
    screenshot gathra-collect-range
    click_at 160 33 196 48  # "Copy to Scrivo"
    result_is 2
    grep -q "command" "$work/source.out" && fail "the source received a command"
    [ -e "$work/TEMP01.MET" ] && fail "TEMP01.MET was written"
    ;;
  range-rich-text)
    # The spreadsheet offers rich text too: the picture is written, then
    # removed again, and the macro pastes the rich text.
    printf 'chart picture' >"$work/picture.met"
    show 1 "Tabula - BUDGET.TAB"
    dialog_appears_with_source "Collect & Copy" --picture "$work/picture.met" --rich-text "Tabula - BUDGET.TAB"
    click_at 160 33 196 48  # "Copy to Scrivo"
    result_is 0
    grep -qx "command 771" "$work/source.out" || fail "the source did not receive command 771"
    [ -e "$work/TEMP01.MET" ] && fail "TEMP01.MET was left"
    ;;
  done)
    # Done tells the source the conversation is over and removes the file.
    printf 'last week' >"$work/TEMP01.MET"
    show 2 "Pictor - TALK.PRE"
    dialog_appears_with_source "Collect & Copy" "Pictor - TALK.PRE"
    click_at 160 18 196 48  # "Done"
    result_is 0
    grep -qx "terminate" "$work/source.out" || fail "the source was not told the conversation is over"
    grep -q "command" "$work/source.out" && fail "the source received a command"
    [ -e "$work/TEMP01.MET" ] && fail "TEMP01.MET was left"
    ;;
  not-saved)
    # TEMP01.MET cannot be written (here: it is a directory): a message box
    # names the file and the reason, and the result is 0.
    printf 'OS2-MF slide' >"$work/picture.met"
    mkdir "$work/TEMP01.MET"
    show 2 "Pictor - TALK.PRE"
    dialog_appears_with_source "Collect & Copy" --picture "$work/picture.met" "Pictor - TALK.PRE"
    click_at 160 33 196 48  # "Copy to Scrivo"
    wait_for 30 shown "Picture not saved" || fail "no message box told that the picture was not saved"
    box=$(visible_window "Picture not saved")
    finished && fail "SHOWCCDIALOG returned before the message box was answered"
    xdotool mousemove --window "$box" 10 10 key Return
    result_is 0
    [ -d "$work/TEMP01.MET" ] || fail "TEMP01.MET is no longer the directory it was"
    ;;
  keys)
    # Tab moves between the controls, Space presses the focused button,
    # Escape is the cancel command (control 2), with or without a window
    # manager.
    show 2 "Pictor - TALK.PRE"
    dialog_appears_with_source "Collect & Copy" "Pictor - TALK.PRE"
    focus_dialog 120 5 196 48
    xdotool key Tab Tab space  # "Copy to Scrivo", "Done", pressed
    result_is 0
    grep -qx "terminate" "$work/source.out" || fail "Space on Done did not end the exchange"
    grep -q "command" "$work/source.out" && fail "the keys pressed Copy to Scrivo"
    show 3 "Pictor - TALK.PRE"
    wait_for 30 shown "Prepare Meeting Handouts" || fail "the handouts dialog did not show"
    window=$(visible_window "Prepare Meeting Handouts")
    wait_for 15 frame_geometry || fail "the dialog's geometry cannot be read"
    click_at 72 12 263 136  # the third radio button
    focus_dialog 240 20 263 136
    xdotool key Escape
    result_is 0
    ;;
  display-lost | display-lost-handouts)
    # The X server goes away while the dialog waits: the host survives, the
    # dialog ends with 0 (the handouts too, whatever layout was chosen) and
    # the loss is told on standard error.
    if [ "$case_name" = display-lost ]; then
      show 2 "Pictor - TALK.PRE"
      dialog_appears_with_source "Collect & Copy" "Pictor - TALK.PRE"
    else
      show 3 "Pictor - TALK.PRE"
      dialog_appears_with_source "Prepare Meeting Handouts" "Pictor - TALK.PRE"
      click_at 72 12 263 136  # the third radio button
    fi
    kill "$xvfb_pid"
    result_is 0
    wait "$show_pid"
    status=$?
    [ "$status" -eq 0 ] || fail "gathra-show ended with status $status"
    grep -q '^gathra: lost the display ":' "$work/show.err" || fail "the loss of the display was not told"
    ;;
  timeout)
    # gathra-show says what it waits for, and --timeout ends the dialog as
    # Done: with no source window at all, and with the dialog shown.
    show --timeout 1.5 2 "No Such Window"
    wait_for 10 grep -q 'waiting for a window titled "No Such Window"' "$work/show.err" ||
      fail "gathra-show did not say what it waits for"
    result_is 0
    printf 'last week' >"$work/TEMP01.MET"
    show --timeout 8 2 "Pictor - TALK.PRE"  # long enough for a loaded machine to show the dialog first
    dialog_appears_with_source "Collect & Copy" "Pictor - TALK.PRE"
    result_is 0
    grep -qx "terminate" "$work/source.out" || fail "the timeout did not end the dialog as Done"
    [ -e "$work/TEMP01.MET" ] && fail "TEMP01.MET was left"
    ;;
  keep-on-top)
    # The source's window, raised over the dialog, goes under it again.
    show 2 "Pictor - TALK.PRE"
    dialog_appears_with_source "Collect & Copy" "Pictor - TALK.PRE"
    source_window=$(visible_window "Pictor - TALK.PRE")
    xdotool windowmove "$source_window" 600 500 windowraise "$source_window"
    wait_for 15 above "$window" "$source_window" || fail "the dialog did not come back above the source's window"
    click_at 160 18 196 48  # "Done"
    result_is 0
    ;;
  handouts)
    show 3 "Pictor - TALK.PRE"
    dialog_appears_with_source "Prepare Meeting Handouts" "Pictor - TALK.PRE"
    # The pictures, 30 pixels high, stand 18 of the dialog's 136 units
    # apart: they overlap unless a unit has 30/18 pixels at least.
    [ $((CY * 18)) -ge $((30 * 136)) ] || fail "the dialog is $CY pixels high: its pictures overlap"
    screenshot gathra-handouts
    click_at 72 12 263 136    # the third radio button, "Two per page (landscape)"
    click_at 229 125 263 136  # "OK"
    result_is 3
    ;;
  handouts-label)
    # Clicking a layout's words selects it, as its radio button does.
    show 3 "Pictor - TALK.PRE"
    dialog_appears_with_source "Prepare Meeting Handouts" "Pictor - TALK.PRE"
    click_at 100 28 263 136   # "Three per page (portrait)"
    click_at 229 125 263 136  # "OK"
    result_is 2
    ;;
  close)
    # The window manager's close (openbox: Alt+F4) is the cancel command.
    [ -n "${wm:-}" ] || skip "closing from the frame needs a window manager (Debian package openbox)"
    show 3 "Pictor - TALK.PRE"
    dialog_appears_with_source "Prepare Meeting Handouts" "Pictor - TALK.PRE"
    click_at 72 12 263 136  # the third radio button, which activates the dialog
    wait_for 30 active "$window" || fail "the dialog did not become the active window"
    xdotool key --clearmodifiers alt+F4
    result_is 0
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
echo "PASS: $case_name"
