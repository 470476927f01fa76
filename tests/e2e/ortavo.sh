#!/bin/bash
# Ortavo end to end: the program started under Wine on the test display and
# driven with real X input (xdotool), as a user would. What the cells hold is
# read back from the cell editor's window (wintext.exe); what the window
# shows is kept as screenshots in $VCL_TEST_OUTPUT_DIR.
#
# Environment (set by ctest): ORTAVO_EXE, WINTEXT_EXE, VCL_SOURCE_DIR,
# VCL_TEST_OUTPUT_DIR; WINEPREFIX and DISPLAY from scripts/test.sh;
# E2E_LOCALE: the user's locale, en_US.UTF-8 (default), de_DE.UTF-8 or
# ru_RU.UTF-8; E2E_DPI: the display's resolution, 96 (default) or another
# (the program then lays itself out at that resolution).
set -uo pipefail
source "$VCL_SOURCE_DIR/scripts/common.sh"
: "${ORTAVO_EXE:?}" "${WINTEXT_EXE:?}" "${DISPLAY:?}"

out=$VCL_TEST_OUTPUT_DIR
mkdir -p "$out"
title="TVeltraGrid Test Application"
failures=0
locale=${E2E_LOCALE:-en_US.UTF-8}
dpi=${E2E_DPI:-96}
# A size of the form resource (96 dpi) at the display's resolution.
scaled() { echo $((($1 * dpi + 48) / 96)); }

# What the user types and what the cells then hold, by locale. Format cases:
# "column row|typed keys|the cell's text read back|what the case checks".
# Each case has a cell of its own, and the row below it is left for reenter
# to pass through. The expected text "today" is the current date in the
# locale's short form.
case $locale in
en_US.UTF-8)
  shot_suffix=
  date_format=%-m/%-d/%Y
  format_cases=(
    "4 1|12a.5|125|the integer column keeps the digits"
    "5 1|3.14159|3.14159|the float column stores as typed"
    "5 3|2,5|25|the float column drops a comma"
    "6 1|5|5.00|the currency column gets two decimals"
    "6 3|.5|0.50|a currency amount without digits gets a 0"
    "3 1|12242023|12/24/2023|a date typed month first stays"
    "3 3|12|today|an unfinished date leaves today"
  )
  first_pick=(may May) second_pick=(may May) sixth_month=June
  ;;
de_DE.UTF-8 | ru_RU.UTF-8)
  # Both write a decimal comma and day-first dates with points.
  date_format=%-d.%-m.%Y
  format_cases=(
    "4 1|12a,5|125|the integer column keeps the digits"
    "5 1|3,14159|3,14159|the float column keeps a decimal comma"
    "5 3|2.5|25|the float column drops a point"
    "6 1|5|5,00|the currency column gets two decimals after a comma"
    "6 3|,5|0,50|a currency amount without digits gets a 0"
    "3 1|24122023|24.12.2023|a date typed day first stays"
    "3 3|12|today|an unfinished date leaves today"
  )
  if [[ $locale == de_DE.UTF-8 ]]; then
    shot_suffix=-de
    first_pick=(mai Mai) second_pick=("mä" "März") sixth_month=Juni
  else
    shot_suffix=-ru
    # Cyrillic letters: the search takes every script.
    first_pick=("май" "май") second_pick=("мар" "март") sixth_month=июнь
  fi
  ;;
*)
  echo "unknown E2E_LOCALE $locale" >&2
  exit 2
  ;;
esac

wt() { wine "$WINTEXT_EXE" "$@" 2>/dev/null; }
check() { # what expected actual
  if [[ $2 == "$3" ]]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: expected [$2], got [$3]" >&2
    failures=$((failures + 1))
  fi
}
# Waits until command "$@" succeeds, for at most 10 s.
wait_for() {
  local i
  for ((i = 0; i < 100; i++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
not() { ! "$@"; }
settle() { sleep 0.4; }
# The focused control's text, passed through filter $2 (default: as it is),
# polled until it is $3 or 5 s have passed: X input reaches the program a
# little after xdotool returns.
focus_is() { # what filter expected
  local got i
  for ((i = 0; i < 25; i++)); do
    got=$(wt focus | ${2:-cat})
    [[ $got == "$3" ]] && break
    sleep 0.2
  done
  check "$1" "$3" "$got"
}
# A date as the editor shows it, with the blanks and "_" of its mask
# dropped and the leading zeros of its numbers too.
date_numbers() { tr -d '_ ' | sed -E 's/(^|[^0-9])0+([0-9])/\1\2/g'; }

pid=
cleanup() {
  vcl_restore_keyboard
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
    wt close "$title"
    for ((i = 0; i < 50; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null
  fi
}
trap cleanup EXIT

vcl_e2e_locale "$locale" || exit 1
if ((dpi != 96)); then
  shot_suffix+=-${dpi}dpi
  trap 'cleanup; vcl_wine_dpi 96' EXIT
  vcl_wine_dpi "$dpi" || exit 1
fi
vcl_wait_window_gone "$title" || exit 1
wine "$ORTAVO_EXE" >"$out/ortavo-e2e$shot_suffix.log" 2>&1 &
pid=$!

wid=$(vcl_wait_window "$pid" "$title") || exit 1
settle

# The grid's client area on the screen; columns 64 wide, rows 16 high (at
# 96 dpi), each followed by its one-pixel grid line.
read -r gl gt _ _ < <(wt rect "$title" TVeltraGrid)
cw=$(scaled 64) rh=$(scaled 16)
cell_x() { echo $((gl + $1 * (cw + 1) + cw / 3)); }
cell_y() { echo $((gt + $1 * (rh + 1) + rh / 2)); }
button_x() { echo $((gl + $1 * (cw + 1) + cw - $(scaled 8))); } # the editor's button: a scroll bar wide, on the right
click() { xdotool mousemove "$1" "$2" click 1; settle; }
click_cell() { click "$(cell_x "$1")" "$(cell_y "$2")"; }
# Leaves the current cell downwards and comes back, so that the editor
# shows what the cell now holds.
reenter() {
  xdotool key Down
  settle
  xdotool key Up
  settle
}

# ---- the window as it starts: header row and note
shot=$out/ortavo-start$shot_suffix.png
vcl_window_screenshot "$wid" "$shot" # once the painting has settled
eval "$(xdotool getwindowgeometry --shell "$wid")" # the picture's origin: X, Y
for col in 0 1 2 3 4 5 6; do
  x=$((gl - X + col * (cw + 1) + 2))
  ink=$(convert "$shot" -crop "$(scaled 58)x$(scaled 14)+${x}+$((gt - Y + 1))" +repage -colorspace gray -threshold 50% -format "%[fx:mean<0.97]" info:)
  check "header of column $col is written" 1 "$ink"
done

expected_note=$(
  printf '%s\r\n' "Useful Events:" \
    "  OnGetEditStyle - occurs before cell becomes editable." \
    "                   Changing Value: TEditStyle - you can tune its look." \
    "                    esSimple - simple input field;" \
    "                    esEllipsis - input field with button;" \
    "                    esPickList - input field with ComboBox;" \
    "  OnEditButtonClick - occurs when Cell Ellipsis Button was pressed;" \
    "  OnGetDropDownList - values from ComboBox's list sets into variable Value: TStrings;" \
    "  OnGetFormatKind - gets cell type:" \
    "                     fkNone - do nothing;" \
    "                     fkInteger  ]" \
    "                     fkFloat    \\ checks input" \
    "                     fkCurrency / " \
    "                     fkDate     ]" | od -c
)
check "the note's fourteen lines" "$expected_note" "$(wt text "$title" TMemo | od -c)"

# ---- format kinds: typed, then read back after leaving the cell
for case in "${format_cases[@]}"; do
  IFS='|' read -r cell typed expected what <<<"$case"
  read -r col row <<<"$cell"
  click_cell "$col" "$row"
  xdotool type --delay 60 "$typed"
  reenter
  if [[ $col == 3 ]]; then
    [[ $expected == today ]] && expected=$(date +"$date_format")
    focus_is "$what ($typed)" date_numbers "$(date_numbers <<<"$expected")"
  else
    focus_is "$what ($typed)" cat "$expected"
  fi
done

# ---- right-to-left text in a cell of its own: typed into the editor, then
# drawn by the grid once the editor has left the cell
rtl_text="שלום مرحبا"
click_cell 0 1
xdotool type --delay 60 "$rtl_text"
xdotool key Down
settle
vcl_window_screenshot "$wid" "$out/ortavo-rtl$shot_suffix.png"
xdotool key Up
focus_is "the cell keeps right-to-left text" cat "$rtl_text"

# ---- the ellipsis button of column 1 and its message box
click_cell 1 2
sleep 0.7 # a press on the button right after the one on the grid is a double-click
for answer in OK Escape; do
  click "$(button_x 1)" "$(cell_y 2)"
  if ! wait_for wt rect Information; then
    check "the button shows the message box" shown missing
    continue
  fi
  check "the box asks" "Push Ok Or Cancel Button!" "$(wt item Information 65535)"
  if [[ $answer == OK ]]; then
    read -r bl bt br bb < <(wt rect Information Button)
    click $(((bl + br) / 2)) $(((bt + bb) / 2))
  else
    xdotool key Escape
  fi
  wait_for not wt rect Information
  focus_is "answered with $answer" cat "$([[ $answer == OK ]] && echo OK || echo Cancel)"
done

# ---- column 2's month list: the mouse, then Alt+Down
# Types $1 into the dropped list's search and accepts with Enter. Backspace
# first: a search key within two seconds of the last one continues that
# search, also into the next opening of the list.
pick_typed() {
  xdotool key BackSpace
  xdotool type --delay 80 "$1"
  settle
}
click_cell 2 1
sleep 0.7
click "$(button_x 2)" "$(cell_y 1)"
if wait_for wt popup TVeltraGridPopupListbox; then
  check "the button drops the list" yes yes
  pick_typed "${first_pick[0]}"
  vcl_window_screenshot "$wid" "$out/ortavo$shot_suffix.png"
  xdotool key Return
  focus_is "${first_pick[1]} chosen with the mouse's list" cat "${first_pick[1]}"
  check "the list closed" closed "$(wt popup TVeltraGridPopupListbox >/dev/null && echo open || echo closed)"
else
  check "the button drops the list" yes no
fi

# Alt+Down: its key-down moves the editor to row 2, its key-up drops the list.
xdotool keydown Alt_L key Down keyup Alt_L
if wait_for wt popup TVeltraGridPopupListbox; then
  check "Alt+Down drops the list" yes yes
  pick_typed "${second_pick[0]}"
  xdotool key Return
  focus_is "${second_pick[1]} chosen after Alt+Down" cat "${second_pick[1]}"
  xdotool key Up
  focus_is "row 1 kept its ${first_pick[1]}" cat "${first_pick[1]}"
else
  check "Alt+Down drops the list" yes no
fi

# A click on an item picks it; the list never takes the focus from the editor.
xdotool key Down Down
settle
click "$(button_x 2)" "$(cell_y 3)"
if wait_for wt popup TVeltraGridPopupListbox; then
  read -r ll lt _ lb < <(wt popup TVeltraGridPopupListbox)
  rows=10 # DropDownCount; one-pixel border around whole rows
  item_height=$(((lb - lt - 2) / rows))
  click $((ll + 20)) $((lt + 1 + 5 * item_height + item_height / 2))
  focus_is "a click on the sixth month picks it" cat "$sixth_month"
else
  check "the button drops the list in row 3" yes no
fi
vcl_window_screenshot "$wid" "$out/ortavo-end$shot_suffix.png"

# ---- closing ends the program with exit code 0
wt close "$title"
for ((i = 0; i < 100; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  check "Ortavo ends when its window closes" ended running
else
  wait "$pid"
  check "exit code" 0 "$?"
fi

echo "$failures failure(s) in $locale; screenshots in $out"
((failures == 0))
