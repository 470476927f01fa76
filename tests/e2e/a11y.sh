#!/bin/bash
# Both programs as an assistive tool and a keyboard-only user meet them:
# a11y_probe.exe reads the accessible objects from another process and
# listens to the programs' focus and value events, while real X input
# (xdotool) drives the programs.
#
# Ortavo: the grid's table, rows and cells; its UI Automation elements
# (properties and fragment navigation through the node functions); the cell
# editor's name; the focus event when the current cell moves with the Down
# key; the ellipsis button's default action showing the program's message
# box.
# Pemblin: the memo's role and value and the value event after a file is
# opened; Tab to the toolbar button, Enter and Space running the open action,
# F4 and Alt+Down showing the recent-files menu.
#
# Environment: ORTAVO_EXE, PEMBLIN_EXE, A11Y_PROBE_EXE, WINTEXT_EXE,
# PEMBLIN_PROBE_EXE, VCL_SOURCE_DIR, VCL_TEST_OUTPUT_DIR (from ctest);
# WINEPREFIX and DISPLAY (from scripts/test.sh).
set -uo pipefail
source "$VCL_SOURCE_DIR/scripts/common.sh"
: "${ORTAVO_EXE:?}" "${PEMBLIN_EXE:?}" "${A11Y_PROBE_EXE:?}" "${WINTEXT_EXE:?}" "${PEMBLIN_PROBE_EXE:?}" "${DISPLAY:?}"
[[ -n ${WINEPREFIX:-} && -f $WINEPREFIX/.ready ]] || {
  echo "FAIL: not in the test prefix of scripts/test.sh" >&2
  exit 1
}

failures=0
check() { # what expected actual
  if [[ $2 == "$3" ]]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: expected [$2], got [$3]" >&2
    failures=$((failures + 1))
  fi
}
wait_for() { # up to 10 s
  local i
  for ((i = 0; i < 100; i++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
not() { ! "$@"; }
settle() { sleep 0.4; }
probe() { wine "$A11Y_PROBE_EXE" "$@" 2>&1 | tr -d '\r'; }
wt() { wine "$WINTEXT_EXE" "$@" 2>/dev/null | tr -d '\r'; }
shown() { xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; }

work=$(mktemp -d /tmp/a11y-e2e.XXXXXX)
pid= watcher=
cleanup() {
  [[ -n $watcher ]] && kill "$watcher" 2>/dev/null
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
vcl_e2e_locale en_US.UTF-8 || exit 1
# The probe's points are the 96-dpi form's: the resolution is set, not
# assumed from whatever ran before.
vcl_wine_dpi 96 || exit 1

# Listens to focus and value events for $1 seconds into $work/events; returns
# once the listener is ready.
watch_events() {
  : >"$work/events"
  wine "$A11Y_PROBE_EXE" watch "$1" >"$work/events" 2>&1 &
  watcher=$!
  wait_for grep -q ready "$work/events" || echo "FAIL: the event listener did not start" >&2
}
stop_watching() {
  wait "$watcher" 2>/dev/null
  watcher=
  tr -d '\r' <"$work/events"
}
# Waits until the event log holds a line matching $1.
event_seen() { grep -q -- "$1" "$work/events"; }

# ------------------------------------------------------------------ Ortavo
title="TVeltraGrid Test Application"
vcl_wait_window_gone "$title" || exit 1
wine "$ORTAVO_EXE" >"$VCL_TEST_OUTPUT_DIR/a11y-ortavo.log" 2>&1 &
pid=$!
wid=$(vcl_wait_window "$pid" "$title") || exit 1
settle
read -r gl gt _ _ < <(wt rect "$title" TVeltraGrid)
cell_x() { echo $((gl + $1 * 65 + 20)); }
cell_y() { echo $((gt + $1 * 17 + 8)); }
xdotool mousemove "$(cell_x 0)" "$(cell_y 1)" click 1
settle
xdotool type --delay 60 "hello"
settle

report=$(probe grid "$title" hello)
check "the grid's table, rows and cells" "" "$report"
report=$(probe uia "$title" hello)
check "the grid's UI Automation elements" "" "$report"
{
  read -r name
  read -r button
} < <(probe editor "$title")
check "the editor names its cell" "esSimple, Row 1" "$name"
check "a plain cell's editor has no button" "-" "$button"

watch_events 6
xdotool key Down
wait_for event_seen "^focus TVeltraGridInplaceEdit esSimple, Row 2"
events=$(stop_watching)
check "Down sends the focus event of the editor, now in row 2" yes \
  "$(grep -q '^focus TVeltraGridInplaceEdit esSimple, Row 2$' <<<"$events" && echo yes || echo "no: $events")"

xdotool mousemove "$(cell_x 1)" "$(cell_y 2)" click 1
settle
{
  read -r name
  read -r button
} < <(probe editor "$title")
check "the ellipsis cell's editor" "esEllipsis, Row 2" "$name"
check "its button: a push button named for what it does" "$(printf '%d' 0x2B) Edit value..." "$button"
probe press "$title" >/dev/null
if wait_for shown Information; then
  check "the button's default action shows the program's box" shown shown
  xdotool key Escape
  wait_for not shown Information
  settle
  check "the answer reaches the cell" Cancel "$(wt focus)"
else
  check "the button's default action shows the program's box" shown missing
fi

wt close "$title"
for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
pid=

# ----------------------------------------------------------------- Pemblin
title="MRU related components test application"
open_title=Open
printf '%s\r\n' "read by a screen reader" "second line" >"$work/read.txt"
path="Z:${work//\//\\}\\read.txt"
size=$(stat -c %s "$work/read.txt")

wine reg delete 'HKCU\My_App_MRU_Files' /f >/dev/null 2>&1
vcl_wait_window_gone "$title" || exit 1
wine "$PEMBLIN_EXE" >"$VCL_TEST_OUTPUT_DIR/a11y-pemblin.log" 2>&1 &
pid=$!
wid=$(vcl_wait_window "$pid" "$title") || exit 1
settle
eval "$(xdotool getwindowgeometry --shell "$wid")"
xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT * 2 / 3)) click 1
settle

# Ctrl+O and the open dialog; the memo's value then is the file's text.
watch_events 15
xdotool key ctrl+o
if wait_for shown "$open_title"; then
  sleep 0.3
  xdotool type --delay 15 "$path"
  xdotool key Return
  wait_for not shown "$open_title"
fi
wait_for event_seen "^value TMemo"
events=$(stop_watching)
check "opening a file sends the memo's value event" yes \
  "$(grep -q "^value TMemo $size\$" <<<"$events" && echo yes || echo "no: $events")"
memo=$(probe memo "$title")
check "the memo's role is text" 42 "$(head -n 1 <<<"$memo")"
check "the memo's value is the file's text" "$(tr -d '\r' <"$work/read.txt")" "$(tail -n +2 <<<"$memo")"
# UI Automation through the node functions, with the memo clicked into:
# no name (its text is its value, not its name), an edit, the form's name
# for it as its automation id, focusable and focused.
xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT * 2 / 3)) click 1
settle
uia=$(probe uia "$title")
check "the memo's UI Automation properties" "-|50004|meText|1|1" "$(paste -sd '|' <<<"$uia")"

# Keyboard alone: Tab from the memo reaches the toolbar's button (the bar's
# window has the focus); there Enter and Space run the open action, F4 and
# Alt+Down drop the recent-files menu. Each key starts from the memo, since
# Wine does not always give the focus back to the button when a dialog
# closes.
toolbar_focused() { [[ $(wt focus) == ToolBar1 ]]; }
tab_to_toolbar() {
  xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT * 2 / 3)) click 1
  settle
  xdotool key Tab
  wait_for toolbar_focused
}
tab_to_toolbar
check "Tab reaches the toolbar" ToolBar1 "$(wt focus)"
for key in Return space; do
  tab_to_toolbar
  xdotool key "$key"
  if wait_for shown "$open_title"; then
    check "$key on the button: the open dialog" shown shown
    xdotool key Escape
    wait_for not shown "$open_title"
  else
    check "$key on the button: the open dialog" shown missing
  fi
  settle
done
menu_by() { # the keys, as xdotool arguments
  tab_to_toolbar
  xdotool "$@"
  if wait_for wine "$PEMBLIN_PROBE_EXE" menu; then
    check "$* shows the recent-files menu" shown shown
    xdotool key Escape
    wait_for not wine "$PEMBLIN_PROBE_EXE" menu
  else
    check "$* shows the recent-files menu" shown missing
  fi
  settle
}
menu_by key F4
menu_by keydown Alt_L key Down keyup Alt_L

wine "$PEMBLIN_PROBE_EXE" close "$title"
for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
pid=
echo "$failures failure(s)"
((failures == 0))
