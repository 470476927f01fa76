#!/bin/bash
# FormDemo end to end: the window shows where its form resource puts it,
# OnCreate has run (the caption says so), closing it ends the program with
# exit code 0, and the memo held exactly the resource's lines (the program
# prints the memo's text when its form goes).
set -euo pipefail
source "$VCL_SOURCE_DIR/scripts/common.sh"

out=${VCL_TEST_OUTPUT_DIR:?}
mkdir -p "$out"
stdout=$out/formdemo-stdout.txt
fail() { echo "FAIL: $*" >&2; exit 1; }

# The expected sizes are the resource's at 96 dpi.
vcl_wine_dpi 96 || exit 1
wine "${FORMDEMO_EXE:?}" >"$stdout" 2>"$out/formdemo-stderr.txt" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

wid=$(vcl_wait_window "$pid" "Form demo - created")
vcl_window_screenshot "$wid" "$out/formdemo.png"

# Left 200, Top 150, Width 420, Height 300: the outer bounds. Wine draws the
# frame itself; allow a few pixels should an X frame be reported apart.
eval "$(xdotool getwindowgeometry --shell "$wid")"
near() { (($1 - $2 <= 8 && $2 - $1 <= 8)); }
near "$X" 200 && near "$Y" 150 && near "$WIDTH" 420 && near "$HEIGHT" 300 \
  || fail "window at ${X},${Y} size ${WIDTH}x${HEIGHT}, expected 200,150 size 420x300"

# Alt+F4 to the focused window: the system's close command, WM_CLOSE.
xdotool windowfocus --sync "$wid" 2>/dev/null || xdotool windowfocus "$wid"
xdotool key --clearmodifiers alt+F4

status=0
for ((i = 0; i < 300; i++)); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after Alt+F4"
wait "$pid" || status=$?
trap - EXIT
((status == 0)) || fail "exit code $status"

expected=$(mktemp)
printf 'A form read from its resource:\r\n  a read-only memo of several lines,\r\n  one of them ending in a blank \r\n\xe2\x80\x98and\xe2\x80\x99 the last one plain.\r\n' >"$expected"
if ! cmp -s "$expected" "$stdout"; then
  echo "memo text differs (expected, then got):" >&2
  od -c "$expected" | head -20 >&2
  od -c "$stdout" | head -20 >&2
  rm -f "$expected"
  fail "memo lines"
fi
rm -f "$expected"
echo "FormDemo: window placed, memo lines exact, exit code 0"
