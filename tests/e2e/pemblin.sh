#!/bin/bash
# End to end: Pemblin.exe under Wine, driven with real X input.
#
# Opens two text files through Ctrl+O and the open dialog, checks the memo
# and the stored list, drops the button's menu down (screenshot kept as
# pemblin-menu.png), reopens the other file with the keyboard, opens a
# 100 MB file of lines and a 1 MB file on one line and checks that Ctrl+End
# shows the end of each, opens a file in several scripts (screenshot kept as
# pemblin-scripts.png), and closes the program. Pemblin keeps its list under
# the fixed key My_App_MRU_Files, so this runs only in the throwaway prefix of
# scripts/test.sh, whose key it clears first.
#
# Environment: PEMBLIN_EXE, PEMBLIN_PROBE_EXE, WINTEXT_EXE, VCL_SOURCE_DIR,
# VCL_TEST_OUTPUT_DIR (from ctest); WINEPREFIX and DISPLAY (from test.sh);
# E2E_LOCALE: the user's locale, en_US.UTF-8 (default) or de_DE.UTF-8;
# E2E_DPI: the display's resolution, 96 (default) or another (the program
# then lays itself out at that resolution).
set -euo pipefail
# A command that fails under -e would otherwise end the test without a word.
trap 'echo "FAIL: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR
source "$VCL_SOURCE_DIR/scripts/common.sh"

title="MRU related components test application"
key='HKCU\My_App_MRU_Files'
locale=${E2E_LOCALE:-en_US.UTF-8}

# By locale: the open dialog's title, which Wine translates, and the two
# files, the first of which is opened, recorded and reopened from the menu:
# names and their lines.
case $locale in
en_US.UTF-8)
  shot_suffix= open_title=Open
  first_name=first.txt first_lines=("first file" "of the end-to-end test")
  second_name=second.txt second_lines=("second file")
  ;;
de_DE.UTF-8)
  shot_suffix=-de open_title="Öffnen"
  first_name="Übersicht.txt" first_lines=("Grüße aus Köln" "Änderungen: keine")
  second_name="Zweite Datei.txt" second_lines=("zweite Datei")
  ;;
*)
  echo "unknown E2E_LOCALE $locale" >&2
  exit 2
  ;;
esac

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[[ -n ${PEMBLIN_EXE:-} && -n ${PEMBLIN_PROBE_EXE:-} && -n ${WINTEXT_EXE:-} ]] ||
  fail "PEMBLIN_EXE, PEMBLIN_PROBE_EXE and WINTEXT_EXE must be set"
[[ -n ${WINEPREFIX:-} && -f $WINEPREFIX/.ready ]] ||
  fail "not in the test prefix of scripts/test.sh (WINEPREFIX=${WINEPREFIX:-unset}); refusing to touch $key"
[[ -n ${DISPLAY:-} ]] || fail "DISPLAY not set"

work=$(mktemp -d /tmp/pemblin-e2e.XXXXXX)
pid=
cleanup() {
  set +e
  vcl_restore_keyboard
  [[ -n $pid ]] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
vcl_e2e_locale "$locale" || fail "Wine does not run in $locale"
dpi=${E2E_DPI:-96}
if ((dpi != 96)); then
  shot_suffix+=-${dpi}dpi
  trap 'cleanup; vcl_wine_dpi 96' EXIT
  vcl_wine_dpi "$dpi" || fail "Wine does not run at $dpi dpi"
fi

# The files hold UTF-8 text with CR LF line ends.
printf '%s\r\n' "${first_lines[@]}" >"$work/$first_name"
printf '%s\r\n' "${second_lines[@]}" >"$work/$second_name"
winpath() { local p="Z:$1"; echo "${p//\//\\}"; }
first=$(winpath "$work/$first_name")
second=$(winpath "$work/$second_name")
first_text=$(printf '%s\n' "${first_lines[@]}")
second_text=$(printf '%s\n' "${second_lines[@]}")

probe() { wine "$PEMBLIN_PROBE_EXE" "$@"; }
memo_text() { probe text "$title" | tr -d '\r'; }

# "0", "1", ... of the stored list, one per line.
stored() { probe stored "${key#HKCU\\}" | tr -d '\r'; }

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
  dialog=$(vcl_wait_window "$pid" "$open_title" 20) || fail "no open dialog \"$open_title\" after Ctrl+O"
  sleep 0.3
  xdotool type --delay 15 "$path"
  xdotool key Return
  wait_for "the open dialog stays" bash -c "! xdotool search --onlyvisible --name '^$open_title\$'"
}

wine reg delete "$key" /f >/dev/null 2>&1 || true

vcl_wait_window_gone "$title" || exit 1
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
expect_memo "$first_text"
expect_stored "0=$first"

open_file "$second"
expect_memo "$second_text"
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
convert "$work/screen.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$VCL_TEST_OUTPUT_DIR/pemblin-menu$shot_suffix.png"

# The menu lists the first file (the second is current): Down, Enter.
xdotool key Down
sleep 0.2
xdotool key Return
expect_memo "$first_text"
expect_stored "0=$second
1=$first"

# Large files: 100 MB of lines, then 1 MB on one line with blanks between
# words. Each ends in "end" without a line break, so the caret after Ctrl+End
# stands behind the last character. The text's length is the file's size
# (ASCII, CR LF kept).
# Writes $3 bytes: line $1 repeated (each with CR LF, or none when $2 is
# "one"), then "end".
write_text() {
  local line=$1 shape=$2 size=$3 out=$4
  if [[ $shape == one ]]; then
    { { yes "$line" || true; } | { tr -d '\n' || true; } | head -c $((size - 3)); printf end; } >"$out"
  else
    { { yes "$line"$'\r' || true; } | head -c $((size - 3)); printf end; } >"$out"
  fi
}
# Waits up to 60 s for the memo to hold $1 characters (the file loaded).
expect_length() {
  local want=$1 got=
  for ((i = 0; i < 300; i++)); do
    got=$(probe length "$title" | tr -d '\r') && [[ $got == "$want" ]] && return 0
    sleep 0.2
  done
  fail "the memo holds ${got:-nothing} characters instead of $want"
}
# Ctrl+End in the memo, then up to 20 s for the end of the text to show.
expect_end_after_ctrl_end() {
  local what=$1 got=
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT * 2 / 3)) click 1
  sleep 0.3
  xdotool key ctrl+End
  for ((i = 0; i < 100; i++)); do
    got=$(probe end "$title" | tr -d '\r') && return 0
    sleep 0.2
  done
  fail "after Ctrl+End in $what the end is not shown: ${got:-no answer}"
}
big_lines=$work/lines100mb.txt big_line=$work/line1mb.txt
write_text "the memo shows the recently used files, one line of words after another" lines $((100 << 20)) "$big_lines"
write_text "a single line of words with blanks between them " one $((1 << 20)) "$big_line"
# A file opens at its top: the check must fail there before Ctrl+End.
open_file "$(winpath "$big_lines")"
expect_length $((100 << 20))
probe end "$title" >/dev/null && fail "the end of 100 MB of lines shows before Ctrl+End"
expect_end_after_ctrl_end "100 MB of lines"
open_file "$(winpath "$big_line")"
expect_length $((1 << 20))
probe end "$title" >/dev/null && fail "the end of 1 MB on one line shows before Ctrl+End"
expect_end_after_ctrl_end "1 MB on one line"
rm -f "$big_lines" "$big_line"

# A file in several scripts: joined Arabic, Hebrew read right to left,
# Latin and digits between them, letters from fallback fonts.
scripts_lines=("Arabic: مرحبا بالعالم" "Hebrew: שלום עולם 123" "Mixed: the file قائمة נפתח 2026 opens"
  "Greek αβγ ΔΩ, Cyrillic ЖИФ, accents é ü")
printf '%s\r\n' "${scripts_lines[@]}" >"$work/scripts.txt"
open_file "$(winpath "$work/scripts.txt")"
expect_memo "$(printf '%s\n' "${scripts_lines[@]}")"
sleep 0.3
vcl_window_screenshot "$wid" "$VCL_TEST_OUTPUT_DIR/pemblin-scripts$shot_suffix.png"

probe close "$title"
status=0
wait "$pid" || status=$?
pid=
((status == 0)) || fail "Pemblin ended with exit code $status"
echo "PASS: Pemblin opened, recorded and reopened files, showed the ends of large ones and a file in several scripts in $locale; screenshots in $VCL_TEST_OUTPUT_DIR/pemblin-menu$shot_suffix.png, pemblin-scripts$shot_suffix.png"
