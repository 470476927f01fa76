#!/bin/bash
# End to end: Pemblin.exe under Wine, driven with real X input.
#
# Opens two text files through Ctrl+O and the open dialog, checks the memo
# and the stored list, drops the button's menu down (screenshot kept as
# pemblin-menu.png), reopens the other file with the keyboard, and closes
# the program. Pemblin keeps its list under the fixed key My_App_MRU_Files,
# so this runs only in the throwaway prefix of scripts/test.sh, whose key it
# clears first.
#
# Environment: PEMBLIN_EXE, PEMBLIN_PROBE_EXE, VCL_SOURCE_DIR,
# VCL_TEST_OUTPUT_DIR (from ctest); WINEPREFIX and DISPLAY (from test.sh).
set -euo pipefail
source "$VCL_SOURCE_DIR/scripts/common.sh"

title="MRU related components test application"
key='HKCU\My_App_MRU_Files'

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[[ -n ${PEMBLIN_EXE:-} && -n ${PEMBLIN_PROBE_EXE:-} ]] || fail "PEMBLIN_EXE and PEMBLIN_PROBE_EXE must be set"
[[ -n ${WINEPREFIX:-} && -f $WINEPREFIX/.ready ]] ||
  fail "not in the test prefix of scripts/test.sh (WINEPREFIX=${WINEPREFIX:-unset}); refusing to touch $key"
[[ -n ${DISPLAY:-} ]] || fail "DISPLAY not set"

work=$(mktemp -d /tmp/pemblin-e2e.XXXXXX)
pid=
cleanup() {
  set +e
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

printf 'first file\r\nof the end-to-end test\r\n' >"$work/first.txt"
printf 'second file\r\n' >"$work/second.txt"
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }
first=$(winpath "$work/first.txt")
second=$(winpath "$work/second.txt")

probe() { wine "$PEMBLIN_PROBE_EXE" "$@"; }
memo_text() { probe text "$title" | tr -d '\r'; }

# "0", "1", ... of the stored list, one per line.
stored() {
  wine reg query "$key\\MRU_Files" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *\([0-9][0-9]*\) *REG_SZ *\(.*\)$/\1=\2/p' | sort -n
}

# Waits up to 20 s for a command to succeed.
wait_for() {
  local what=$1 i
  shift
  for ((i = 0; i < 100; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  fail "$what"
}

expect_memo() {
  local want=$1 got
  for ((i = 0; i < 50; i++)); do
    got=$(memo_text) && [[ $got == "$want" ]] && return 0
    sleep 0.2
  done
  fail "memo shows '${got:-}' instead of '$want'"
}

expect_stored() {
  local want=$1 got
  got=$(stored)
  [[ $got == "$want" ]] || fail "stored list is '$got' instead of '$want'"
}

# Ctrl+O in the window, the path typed into the open dialog, Enter.
open_file() {
  local path=$1 dialog
  xdotool key ctrl+o
  dialog=$(vcl_wait_window "$pid" "Open" 20) || fail "no open dialog after Ctrl+O"
  sleep 0.3
  xdotool type --delay 15 "$path"
  xdotool key Return
  wait_for "the open dialog stays" bash -c "! xdotool search --onlyvisible --name '^Open\$'"
}

wine reg delete "$key" /f >/dev/null 2>&1 || true

wine "$PEMBLIN_EXE" &
pid=$!
wid=$(vcl_wait_window "$pid" "$title" 60) || fail "Pemblin shows no window"
sleep 0.5
# A click into the memo puts the keyboard focus there.
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT * 2 / 3)) click 1
sleep 0.3
[[ -z $(memo_text) ]] || fail "the memo does not start empty"
[[ -z $(stored) ]] || fail "the stored list is not empty at start"

open_file "$first"
expect_memo $'first file\nof the end-to-end test'
expect_stored "0=$first"

open_file "$second"
expect_memo "second file"
expect_stored "0=$second
1=$first"

# The arrow: the right end of the toolbar's button.
read -r left top right bottom < <(probe button "$title" | tr -d '\r') || fail "toolbar button not found"
xdotool mousemove $((right - 4)) $(((top + bottom) / 2)) click 1
wait_for "no menu after a click on the arrow" probe menu
read -r mleft mtop mright mbottom < <(probe menu | tr -d '\r')
((mtop == bottom && mleft == left)) || fail "menu at $mleft,$mtop, not below the button at $left,$bottom"
sleep 0.5
# The window and its menu, as the user sees them.
eval "$(xdotool getwindowgeometry --shell "$wid")"
x0=$((X < mleft ? X : mleft)) y0=$((Y < mtop ? Y : mtop))
x1=$((X + WIDTH > mright ? X + WIDTH : mright)) y1=$((Y + HEIGHT > mbottom ? Y + HEIGHT : mbottom))
mkdir -p "$VCL_TEST_OUTPUT_DIR"
import -window root "$work/screen.png"
convert "$work/screen.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$VCL_TEST_OUTPUT_DIR/pemblin-menu.png"

# The menu lists the first file (the second is current): Down, Enter.
xdotool key Down
sleep 0.2
xdotool key Return
expect_memo $'first file\nof the end-to-end test'
expect_stored "0=$second
1=$first"

probe close "$title"
status=0
wait "$pid" || status=$?
pid=
((status == 0)) || fail "Pemblin ended with exit code $status"
echo "PASS: Pemblin opened, recorded and reopened files; screenshot in $VCL_TEST_OUTPUT_DIR/pemblin-menu.png"
